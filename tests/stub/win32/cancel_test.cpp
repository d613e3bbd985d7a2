// The extraction run in process, with a stand-in reader: a Cancel that the
// recipient pressed while the reader was finishing (its last progress notice
// swallows what it raises) still ends the run, so nothing after the
// extraction runs for a recipient who cancelled.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/format/archive.h"
#include "stub/app/reader.h"
#include "stub/app/win32/sequence.h"

namespace {

enum class finish { quietly, cancel_pending, cancel_during_last_notice };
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
    void list() override {}
    void extract_all(yo::directory&) override {
        if (how_to_finish == finish::quietly)
            return;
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

    const struct {
        finish how;
        bool completed;
        const char* reason;
    } cases[] = {
        {finish::quietly, true, "no Cancel: the run goes on"},
        {finish::cancel_pending, false, "a Cancel still waiting in the queue"},
        {finish::cancel_during_last_notice, false, "a Cancel seen by the last notice, which swallowed it"},
    };
    for (const auto& c : cases) {
        how_to_finish = c.how;
        wendlock::self::run_state run;
        run.instance = stub.get();
        run.sea_path = self;  // any readable file: the stand-in reads nothing
        run.destination = ".";
        EXPECT_EQ(wendlock::self::extraction_run(run, 0), c.completed) << c.reason;
        EXPECT_FALSE(progress_window()) << c.reason << ": the dialog is gone";
    }
}

}  // namespace
