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

// How a run ended: the process's exit status, for the scripts that run
// SEAs (the README's recipient section lists them).
enum class run_end : int {
    done = 0,       // every step the creator set up ran
    failed = 1,     // something could not be read, sent, made or expanded
    cancelled = 2,  // the recipient stopped it
};

// The whole program; returns the exit status.
int run_stub(HINSTANCE instance);

// Runs the steps in order over a loaded settings block.
run_end run_sequence(run_state& run);

// Says what no step expected (memory running out in a decoder, say) in a
// message box with the SEA's caption. The run stops.
void show_unexpected(const run_state& run, bool out_of_memory);

// The steps, each in its own file; run_end::done lets the run go on.
run_end settle_destination(run_state& run, const settings::general_settings& general);  // settle_destination.cpp
run_end extraction_run(run_state& run, std::uint64_t archive_start);                   // extraction.cpp

// The creator's notice, when in force: done when the recipient chose to
// proceed (or there is no notice), cancelled when they did not, failed when
// the dialog could not be made (notification_step.cpp).
run_end notification_step(run_state& run);
// The e-mail dialog for a request (mode 1) or a requirement (mode 2): done
// when the recipient chose to send, cancelled when they did not, failed
// when the dialog could not be made (email_dialog.cpp).
run_end email_dialog(run_state& run, std::uint16_t mode);
// One e-mail to the creator's recipients; false, after the error box when
// there is something to say, when it could not be sent (send_email.cpp).
bool send_email(run_state& run);
// Writes and starts the creator's batch file, silently; false when there
// was one to start and it could not be written or started
// (post_extraction.cpp).
bool post_extraction(run_state& run);

}  // namespace wendlock::self
