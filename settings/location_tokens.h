/* The three location tokens of the expansion path, as text. Plain macros
   because resource scripts include this file too (the stub's string table
   carries the tokens); C++ code uses settings/locations.h. */
#pragma once

#define SETTINGS_SEA_FOLDER_TOKEN "<Folder containing SEA>"
#define SETTINGS_DESKTOP_TOKEN "<Recipient's Desktop>"
#define SETTINGS_TEMP_FOLDER_TOKEN "<Recipient's Temp Folder>"
