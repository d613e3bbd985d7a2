// The stub's run: start-up, then the fixed sequence of steps (settings,
// destination, notification dialog, e-mail request, e-mail before
// extraction, extraction, e-mail after extraction, post-extraction), then
// the clean-up of created folders. Each step reports success or failure;
// a failure stops the run, silently unless the step showed something.
#pragma once

#include <cstdint>

#include "settings/chunks.h"
#include "stub/app/win32/run_state.h"

namespace wendlock::self {

// The whole program: always ends with exit code 0.
int run_stub(HINSTANCE instance);

// Runs the steps in order over a loaded settings block.
void run_sequence(run_state& run);

// The steps, each in its own file.
bool settle_destination(run_state& run, const settings::general_settings& general);  // settle_destination.cpp
bool extraction_run(run_state& run, std::uint64_t archive_start);                   // extraction.cpp

// The creator's notice when the ndlg chunk is in force; true when the
// recipient chose to proceed (notification_step.cpp).
bool notification_step(run_state& run);
// The e-mail dialog for a request (mode 1) or a requirement (mode 2): true
// when the recipient chose to send (email_dialog.cpp).
bool email_dialog(run_state& run, std::uint16_t mode);
// One e-mail to the creator's recipients; false, after the error box when
// there is something to say, when it could not be sent (send_email.cpp).
bool send_email(run_state& run);
// Writes and starts the creator's batch file; silent, its result unused
// (post_extraction.cpp).
void post_extraction(run_state& run);

}  // namespace wendlock::self
