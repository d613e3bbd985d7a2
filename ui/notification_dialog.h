// The notice a SEA shows before it extracts anything: the creator's message
// in a read-only rich-text box, a line of text and the proceed and cancel
// buttons beside it. The stub shows it in its run; the builder's Preview
// shows the same dialog over its main window.
//
// The dialog has no template: it is a window of the system dialog class
// built at run time, its controls placed from the measured sizes of their
// texts, and it runs its own message loop.
#pragma once

#include <windows.h>

#include "settings/chunks.h"

enum NotificationResult { notification_open = 0, notification_proceed = 1, notification_cancel = 2 };

// Shows the dialog until the recipient chooses. notification_proceed for
// the proceed button; notification_cancel for cancel, Esc or the close box;
// notification_open when the dialog could not be made (or the loop ended).
// With an owner the dialog is modal over it; without a font it uses the
// system's GUI font. The rich-edit library must be loaded by the caller
// for a rich message area; without it the message shows as plain text.
int ShowNotification(const settings::notification_settings& notice, HWND owner = nullptr, HFONT font = nullptr);
