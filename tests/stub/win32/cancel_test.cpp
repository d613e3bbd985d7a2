// The extraction run in process, with a stand-in reader: a Cancel that the
// recipient pressed while the reader was finishing (its last progress notice
// swallows what it raises) still ends the run, so nothing after the
// extraction runs for a recipient who cancelled; a password or overwrite
// question that could not be shown got no answer, so the run fails; and an
// error the run does not expect (memory running out) is said in a box, and
// the run fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>

#include "foundation/format/archive.h"
#include "foundation/yo/item.h"
#include "stub/app/reader.h"
#include "stub/app/win32/sequence.h"
#include "tests/stub/win32/sea_harness.h"
#include "tests/support/guidriver/guidriver.h"

namespace {

enum class finish {
    quietly,
    cancel_pending,
    cancel_during_last_notice,
    password_unasked,
    overwrite_unasked,
    out_of_memory
};
finish how_to_finish = finish::quietly;

// A window procedure's calling convention, which a lambda cannot take in
// the 32-bit build.
BOOL CALLBACK take_dialog(HWND window, LPARAM out) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "#32770")
        return TRUE;
    *reinterpret_cast<HWND*>(out) = window;
    return FALSE;
}

// The progress dialog: the one dialog window of this thread.
HWND progress_window() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), take_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Extracts nothing; presses Cancel on the progress dialog the way the
// recipient's click arrives, then ends as a reader ends.
class stand_in_reader : public format::archive {
public:
    void extract_all(yo::directory&) override {
        if (how_to_finish == finish::quietly)
            return;
        if (how_to_finish == finish::out_of_memory)
            throw std::bad_alloc();
        if (how_to_finish == finish::password_unasked || how_to_finish == finish::overwrite_unasked) {
            const harness::no_windows refused;
            ASSERT_TRUE(refused.active());
            std::string password;
            wchar_t self[MAX_PATH];
            GetModuleFileNameW(nullptr, self, MAX_PATH);
            yo::file existing{yo::path(any::string(std::wstring(self)))};
            if (how_to_finish == finish::password_unasked)
                notify().password(password);
            else if (notify().file(existing))
                ADD_FAILURE() << "an unanswered question is no leave to overwrite";
            return;
        }
        HWND dialog = progress_window();
        ASSERT_TRUE(dialog);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        if (how_to_finish == finish::cancel_during_last_notice) {
            try {
                notify().progress(1);  // the counting filter's destructor does this
            } catch (...) {
            }
        }
    }
};

struct library_deleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

}  // namespace

namespace wendlock::self {
std::unique_ptr<format::archive> make_reader(yo::file&) { return std::make_unique<stand_in_reader>(); }
}  // namespace wendlock::self

namespace {

TEST(ExtractionRun, ACancelPendingWhenTheReaderIsDoneEndsTheRun) {
    // The progress dialog comes from the real stub's resources.
    std::unique_ptr<std::remove_pointer_t<HMODULE>, library_deleter> stub{
        LoadLibraryExA(STUB_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE)};
    ASSERT_TRUE(stub);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);

    using wendlock::self::run_end;
    const struct {
        finish how;
        run_end end;
        const char* reason;
    } cases[] = {
        {finish::quietly, run_end::done, "no Cancel: the run goes on"},
        {finish::cancel_pending, run_end::cancelled, "a Cancel still waiting in the queue"},
        {finish::cancel_during_last_notice, run_end::cancelled, "a Cancel seen by the last notice, which swallowed it"},
        {finish::password_unasked, run_end::failed,
         "a password dialog that could not be made: the recipient was not asked, and did not cancel"},
        {finish::overwrite_unasked, run_end::failed,
         "an overwrite question that could not be shown: the old file was not kept by the recipient's choice"},
    };
    for (const auto& c : cases) {
        how_to_finish = c.how;
        wendlock::self::run_state run;
        run.instance = stub.get();
        run.sea_path = self;  // any readable file: the stand-in reads nothing
        run.destination = ".";
        EXPECT_EQ(wendlock::self::extraction_run(run, 0), c.end) << c.reason;
        EXPECT_FALSE(progress_window()) << c.reason << ": the dialog is gone";
    }
}

TEST(ExtractionRun, AnErrorNoStepExpectsIsSaidAndFails) {
    std::unique_ptr<std::remove_pointer_t<HMODULE>, library_deleter> stub{
        LoadLibraryExA(STUB_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE)};
    ASSERT_TRUE(stub);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    how_to_finish = finish::out_of_memory;
    wendlock::self::run_state run;
    run.instance = stub.get();
    run.sea_path = self;
    run.destination = ".";
    run.caption = "Holiday photos";  // the creator's title
    // The box is modal on this thread: another one reads and closes it.
    std::string caption, text;
    std::thread recipient([&] {
        HWND box = guidriver::wait_message_box(GetCurrentProcessId());
        if (!box)
            return;
        caption = guidriver::text(box);
        text = guidriver::message_box_text(box);
        guidriver::click(box, IDOK);
    });
    EXPECT_EQ(wendlock::self::extraction_run(run, 0), wendlock::self::run_end::failed);
    recipient.join();
    EXPECT_EQ(caption, "Holiday photos");
    // The test program carries the stub's string table.
    EXPECT_EQ(text, "The files could not be expanded: not enough memory.");
    EXPECT_FALSE(progress_window()) << "the dialog is gone";
}

}  // namespace
