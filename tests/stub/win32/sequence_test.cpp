// The run sequence in process: a dialog the system could not make (no
// desktop heap left, say; here every window of the thread is refused) was
// not answered by the recipient. The run fails (status 1) rather than
// reporting the recipient's cancel (2), and stops before anything is
// extracted.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "settings/block.h"
#include "stub/app/win32/sequence.h"
#include "tests/stub/win32/sea_harness.h"

namespace {

using namespace harness;
using wendlock::self::run_end;

// An enabled notification payload; the notice dialog it asks for is the one refused in the second
// case.
seamaker::bytes notice_payload() {
    settings::notification_settings notice;
    notice.width = 400;
    notice.height = 200;
    notice.title = "Read this first";
    notice.confirm_text = "Click OK to proceed with extraction.";
    notice.proceed_text = "OK";
    notice.cancel_text = "Cancel";
    notice.font_name = "Arial";
    notice.font_size = 10;
    const std::string text = "Read me first.";
    notice.plain_text.assign(text.begin(), text.end());
    settings::memory_sink sink;
    settings::payload_writer out(sink);
    // EXPECT_TRUE records a failed write, but the bytes are still returned, so the case runs on.
    EXPECT_TRUE(settings::write_notification(out, true, notice));
    return sink.bytes();
}

// An enabled e-mail payload with one recipient, sent before extraction, in the request mode the
// case gives.
seamaker::bytes email_payload(std::uint16_t mode) {
    settings::email_settings email;
    email.request_mode = mode;
    email.send_timing = settings::send_before;
    email.recipients = {{settings::to, "Pat Smith", "pat@example.com"}};
    email.subject = "Opened";
    email.message = {'H', 'i', 0};
    settings::memory_sink sink;
    settings::payload_writer out(sink);
    EXPECT_TRUE(settings::write_email(out, true, email));
    return sink.bytes();
}

TEST(StubSequence, ADialogThatCannotBeMadeFailsTheRun) {
    const struct {
        const char* reason;
        bool browse;
        bool notice;
        std::uint16_t email_mode;
        run_end end;
    } cases[] = {
        {"the folder browser the creator offers: no folder was chosen, and none was refused", true, false, 0,
         run_end::failed},
        {"the notice: not read, so nothing is extracted", false, true, 0, run_end::failed},
        {"a required e-mail's dialog: the recipient could not agree", false, false, settings::email_required,
         run_end::failed},
    };
    for (const auto& c : cases) {
        // work_folder empties the output folder for each case, so the final check sees only this
        // case's files.
        const std::string out = work_folder("unmade dialog");
        // Only the chunk under test asks for a dialog; the others carry disabled payloads, so no
        // other dialog can cause the failure.
        const seamaker::bytes block = seamaker::make_block(
            {{settings::tag_prop, seamaker::general_payload(general(out, c.browse))},
             {settings::tag_icon, {}},
             {settings::tag_ndlg, c.notice ? notice_payload() : seamaker::disabled_payload()},
             {settings::tag_emal, c.email_mode ? email_payload(c.email_mode) : seamaker::disabled_payload()},
             {settings::tag_post, seamaker::disabled_payload()}});
        settings::memory_source source(block);
        // The block is loaded from memory, with no SEA file written or run.
        auto loaded = settings::load_block(source, 0);
        ASSERT_TRUE(loaded) << c.reason;
        wendlock::self::run_state run;
        run.instance = GetModuleHandleA(nullptr);  // the test program carries the stub's dialogs
        run.block = std::move(*loaded);
        run_end end;
        {
            no_windows refused;
            ASSERT_TRUE(refused.active());
            end = wendlock::self::run_sequence(run);
        }
        // failed, not cancelled: a dialog that never showed was never answered.
        EXPECT_EQ(end, c.end) << c.reason;
        // An empty match for "*" means the output folder holds nothing.
        EXPECT_TRUE(guidriver::matching(out, "*").empty()) << c.reason << ": something was extracted";
    }
}

}  // namespace
