// The Help menu: the help file and the About and Command Line Arguments boxes.
#pragma once

#include <windows.h>

// Greys out "View SEA Help..." when SEAHelp.chm is not beside the builder.
void UpdateHelpMenu(HMENU menu);
// Opens the help file, or brings the viewer opened before to the top.
void OpenHelp();
// Asks the help viewer, if one is open, to close (at exit).
void CloseHelp();
void ShowAboutBox();      // dialog 148
void ShowArgumentsBox();  // dialog 149
