// Resource ids of the builder: dialogs, menu commands, controls and the
// string table. Shared by the .rc files and the code, so plain #defines.
#pragma once

// Dialogs
#define IDD_MAIN 129
#define IDD_GENERAL 130
#define IDD_ICON 131
#define IDD_NOTIFICATION 132
#define IDD_EMAIL 133
#define IDD_POST 134
#define IDD_SAVE_PROFILE 140
#define IDD_LOAD_PROFILE 141
#define IDD_ABOUT 148
#define IDD_ARGUMENTS 149
#define IDD_CREATE_PROGRESS 150

// Menu of the main window and its commands
#define IDM_MAIN 134
#define IDM_ABOUT 135
#define IDM_LOAD_PROFILE 136
#define IDM_SAVE_PROFILE 137
#define IDM_ARGUMENTS 138
#define IDM_EXIT 139
#define IDM_HELP 151

// The program's icon, which is also the first predefined SEA icon
#define IDI_TOLVEX 128
// The predefined SEA icons: 128 to 131, one per well of the SEA Icon panel
// (the builder ships 128, its own, and 129); the icon drag's cursors
#define IDI_PREDEFINED_FIRST 128
#define IDI_PREDEFINED_COUNT 4
#define IDCUR_DROP 105
#define IDCUR_NO_DROP 106

// Main window controls (Create and Cancel are IDOK and IDCANCEL)
#define IDC_TABS 1000

// General panel
#define IDC_ARCHIVE 1004
#define IDC_EXPANSION_PATH 1005
#define IDC_ARCHIVE_BROWSE 1015
#define IDC_DIALOG_TITLE 1016
#define IDC_EXPANSION_BROWSE 1017
#define IDC_ALLOW_RECIPIENT_PATH 1018
#define IDC_SEA_TARGET 1019
#define IDC_TOKEN_DESKTOP 1020
#define IDC_TOKEN_SEA_FOLDER 1021
#define IDC_CREATE_PATH 1022
#define IDC_TOKEN_TEMP 1023
#define IDC_REPLACE_EXISTING 1032

// SEA Icon panel (dialog 131): the SEA icon well, four predefined wells,
// eight favorites in two rows of four
#define IDC_SEA_ICON 1005
#define IDC_ICON_BROWSE 1015
#define IDC_PREDEFINED_FIRST 1100
#define IDC_FAVORITE_FIRST 1110
#define IDC_FAVORITE_COUNT 8

// Notification Dialog panel (dialog 132); the editor's own ids (style
// bitmaps 500 to 502, menu 141, style buttons) are in ui/rich_text_resources.h
#define IDC_NOTIFY_MESSAGE 1017
#define IDC_NOTIFY_INCLUDE 1018
#define IDC_NOTIFY_PROCEED 1019
#define IDC_NOTIFY_TITLE 1020
#define IDC_NOTIFY_WIDTH 1021
#define IDC_NOTIFY_HEIGHT 1022
#define IDC_NOTIFY_CONFIRM 1023
#define IDC_NOTIFY_PREVIEW 1024
#define IDC_NOTIFY_CANCEL 1025
#define IDC_NOTIFY_FACE 1062
#define IDC_NOTIFY_SIZE 1063

// Post-Extraction Processing panel (dialog 134)
#define IDC_POST_OPERATION 1019
#define IDC_POST_INCLUDE 1027
#define IDC_POST_LINES 1028
#define IDC_POST_TEXT 1029

// E-Mail Notification panel (dialog 133): the first line reads as one
// sentence, then the recipients grid, subject, message and the copy offer
#define IDC_EMAIL_INCLUDE 1018
#define IDC_EMAIL_REQUEST 1026
#define IDC_EMAIL_OFFER_COPY 1030
#define IDC_EMAIL_ADD 1045
#define IDC_EMAIL_REMOVE 1046
#define IDC_EMAIL_SUBJECT 1048
#define IDC_EMAIL_MESSAGE 1049
#define IDC_EMAIL_RECIPIENTS 1052
#define IDC_EMAIL_TIMING 1064

// Create's progress box: the bar (Cancel is IDCANCEL)
#define IDC_CREATE_PROGRESS 1005

// Profile dialogs: the name field / the list of profiles
#define IDC_PROFILE_NAME 1004

// About and arguments boxes
#define IDC_VERSION 1100

// The stubs carried as resources: type "ZIP" or "QVX5", this id, US English
#define IDR_STUB 128

// Profile keys: string table entries 400 to 498. The reader searches for all
// of them at once; at one place the lower number wins.
#include "assembly/profile_keys.h"
