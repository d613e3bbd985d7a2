// Resource ids of the rich-text editor, in plain #defines so the builder's
// .rc file can use them: the style buttons' bitmaps, the right-click menu
// and its commands, and the ids of the style buttons the editor creates.
#pragma once

#define IDB_STYLE_BOLD 500
#define IDB_STYLE_ITALIC 501
#define IDB_STYLE_UNDERLINE 502

// The menu's first sub-menu is the right-click menu.
#define IDM_EDITOR 141
#define IDM_EDIT_UNDO 57643
#define IDM_EDIT_CUT 57635
#define IDM_EDIT_COPY 57634
#define IDM_EDIT_PASTE 57637
#define IDM_EDIT_DELETE 32804
#define IDM_EDIT_SELECT_ALL 57642

// The style buttons beside the size list, in this order. Only the window
// handles matter to the editor; the ids let tests find them.
#define IDC_STYLE_BOLD 1064
#define IDC_STYLE_ITALIC 1065
#define IDC_STYLE_UNDERLINE 1066
