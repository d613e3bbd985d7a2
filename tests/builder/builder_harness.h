// What the builder's Wine tests share: paths in Windows form, fresh work
// folders, and the real tolvex.exe started and driven as a creator would.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/resources/resource.h"
#include "settings/block.h"
#include "tests/support/win32/profile_folder.h"
#include "tests/support/guidriver/files.h"
#include "tests/support/guidriver/guidriver.h"

namespace harness {

constexpr const char* main_caption = "Varrow Self-Extracting Archive";
constexpr const char* failed_caption = "SEA Creation failed...";
constexpr const char* created_caption = "Your SEA file has been created...";

using guidriver::windows_path;
std::string fixture(const std::string& name);        // made by tests/fixtures/make_fixtures.py
std::string work_folder(const std::string& name);    // fresh and empty
std::string tolvex_exe();
std::string quoted(const std::string& path);
std::string shell_folder(int csidl);

// The builder's profile folder in the prefix (created), and a profile file
// written there from lines (each ended with CR LF); returns its path.
using tolvex_test::profile_folder;
std::string write_profile(const std::string& name, const std::vector<std::string>& lines);
std::string profile_text(const std::vector<std::string>& lines);

// The settings block of a SEA that Create wrote, and where its chunks are;
// nothing when the file holds none.
struct sea_settings {
    settings::settings_block block;
    settings::chunk_directory chunks;
};
std::optional<sea_settings> read_sea_settings(const std::string& sea);

using guidriver::exists;
using guidriver::matching;
using guidriver::read_file;
using guidriver::remove_tree;
using guidriver::tree_difference;
using guidriver::write_file;

// Points the creator's desktop (the shell folder) somewhere else for one
// test, so tests never write to the real desktop, which Wine links to the
// user's home folder.
class desktop_override {
public:
    explicit desktop_override(const std::string& path);
    ~desktop_override();
    desktop_override(const desktop_override&) = delete;
    desktop_override& operator=(const desktop_override&) = delete;

private:
    // The shell keeps the folder in two keys: the one it is configured by
    // and a cache of the resolved path, which it writes back when asked.
    struct saved_value {
        HKEY key = nullptr;
        std::string value;
        DWORD type = 0;
        bool present = false;
    };
    saved_value saved_[2];
};

// A message box's caption and text, answered with its first button (OK).
struct box {
    std::string caption, text;
};
// The next message box of the process, or an empty caption on timeout.
box answer_box(DWORD pid, int timeout_ms = guidriver::default_timeout_ms);
// True when no message box of the process is up. Ask once the program is
// in a known state (guidriver::handled, builder::settle): a box that is
// only late would be missed by a wait of any length.
bool no_box(DWORD pid);

// The centre of a control on the screen.
POINT centre(HWND control);
// The same point in the panel's client co-ordinates, as a mouse message
// carries it.
LPARAM centre_in(HWND panel, HWND control);
// A click on a static well of the SEA Icon panel: the panel gets the button
// messages (statics let them through) and hands them to the well, before
// this returns. Not for the SEA icon well, whose press starts a drag that
// waits for the button's release.
void click_well(HWND panel, int id);

// The E-Mail Notification panel's recipients grid: its own windows inside
// its list box (1052).
struct grid_windows {
    HWND name = nullptr, address = nullptr, scroll_bar = nullptr;
    std::vector<HWND> types;  // top to bottom
};
grid_windows grid_of(HWND email_panel);
// Types one row in the selected row's fields and presses Enter, as a
// creator does; type is the row of its type list.
void enter_row(const grid_windows& grid, int row, int type, const std::string& name, const std::string& address);
// Drags the files from the shell through OLE (tests/support/dropfiles) over the
// screen points and drops them on the last one; bit i is set when point i
// showed the copy effect. drag_command is the command line that does it;
// with a step event's name, the drag stays on each point until the event
// is set (tests/support/dropfiles).
unsigned drag(const std::vector<POINT>& points, const std::vector<std::string>& files);
std::string drag_command(const std::vector<POINT>& points, const std::vector<std::string>& files,
                         const std::string& step_event = "");

// A file's icon as the shell gives it (its first icon, or its program's),
// as the builder takes it from a dropped or chosen file; null for none.
HICON associated_icon(const std::string& path);

// An icon group of a program file (such as tolvex.exe or a SEA), loaded
// at 32x32 from the file without running it; null when it has none.
HICON program_icon(const std::string& program, int id);
// An icon as WriteIconFile stores it, written under this name in a work
// folder and read back whole.
std::string icon_file_of(HICON icon, const std::string& name = "icon.ico");
// A program's icon group as the image of the icon file WriteIconFile makes
// from it; the same image for the same icon, so two programs' icons compare.
std::string icon_image(const std::string& program, int id);

// tolvex.exe running with its main window found.
class builder {
public:
    explicit builder(const std::string& arguments = "");
    DWORD pid() const { return program_->id(); }
    guidriver::process& program() { return *program_; }
    bool started() const { return main_ != nullptr; }
    HWND main() const { return main_; }
    // The panel dialog holding a control of this id.
    HWND panel_with(int id) const;
    HWND general() const { return panel_with(IDC_ARCHIVE); }
    // Types the archive path and waits until Create reacts to it.
    void set_archive(const std::string& path);
    // The General panel set for a SEA beside the archive that expands into
    // expansion_path without asking; false when a setting did not take.
    bool aim_beside(const std::string& archive, const std::string& expansion_path);
    // Selects tabs until the panel shows; false when none shows it.
    bool show(HWND panel);
    // The panel whose chunk has this tag (settings::tag_prop, tag_icon,
    // tag_ndlg, tag_emal, tag_post), shown; null (and a test failure) when
    // it is missing or does not show.
    HWND panel(std::uint32_t tag);
    void click_create();
    // Waits until the builder takes a message again, at the end of what a
    // posted click started (or in the box it shows then); false when it
    // does not.
    bool settle();
    // Gives the control the keyboard focus as the builder does for a field
    // the creator must correct (its panel shows, the control's text is
    // selected) and waits for it; real keys then start there.
    bool focus(HWND control);

private:
    std::unique_ptr<guidriver::process> program_;
    HWND main_ = nullptr;
};

}  // namespace harness
