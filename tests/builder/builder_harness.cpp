/*
 * Implements the shared helpers of the builder tests: work folders and paths, profile text, a
 * registry override of the shell's Desktop folder, synthetic clicks and grid entry on the
 * builder's panels, drag command lines, icon extraction, message-box answering, and the builder
 * class that drives a running tolvex.exe. The builder constructor finds the main dialog first, and
 * every later member works from it: panel_with scans its child dialogs, and show selects tabs
 * until a panel is visible. desktop_override saves both Desktop registry values in its constructor
 * and puts them back, or deletes them, in its destructor.
 */
#include "tests/builder/builder_harness.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "builder/framework/panel.h"
#include "assembly/icon.h"
#include "builder/sea/icon_file.h"

namespace harness {

std::string fixture(const std::string& name) { return windows_path(TOLVEX_FIXTURES "/" + name); }

// Any earlier contents are removed first. Both CreateDirectoryA results are ignored, so an already
// existing root is fine, and the caller always gets the folder back empty.
std::string work_folder(const std::string& name) {
    const std::string root = windows_path(BUILDER_WORK);
    const std::string folder = root + "\\" + name;
    remove_tree(folder);
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::optional<sea_settings> read_sea_settings(const std::string& sea) {
    const std::string bytes = read_file(sea);
    settings::memory_source source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto block = settings::read_block(source);
    if (!block)
        return std::nullopt;
    // The chunk directory is walked from the block before the block is moved into the result, so
    // the walk sees the block while it is still intact.
    const settings::chunk_directory chunks = settings::walk_chunks(*block);
    return sea_settings{std::move(*block), chunks};
}

std::string tolvex_exe() { return windows_path(TOLVEX_EXE); }

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string shell_folder(int csidl) {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path);
    return path;
}

// Every line gets CR LF, the last one included: {"A", "B"} gives "A\r\nB\r\n".
std::string profile_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string write_profile(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = profile_folder() + "\\" + name + ".txt";
    write_file(path, profile_text(lines));
    return path;
}

// For each of the two keys, it opens or creates the key and records whether Desktop existed, with
// its type and text, before overwriting it with path as REG_SZ. A key that cannot be opened is
// left null, and the destructor skips it.
desktop_override::desktop_override(const std::string& path) {
    const char* const keys[2] = {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                 "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"};
    for (int i = 0; i < 2; ++i) {
        saved_value& saved = saved_[i];
        if (RegCreateKeyExA(HKEY_CURRENT_USER, keys[i], 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                            &saved.key, nullptr) != ERROR_SUCCESS) {
            saved.key = nullptr;
            continue;
        }
        char old[MAX_PATH] = "";
        DWORD size = sizeof old;
        saved.present = RegQueryValueExA(saved.key, "Desktop", nullptr, &saved.type, reinterpret_cast<BYTE*>(old),
                                         &size) == ERROR_SUCCESS;
        saved.value = old;
        // path.size() + 1 stores the terminating NUL along with the text.
        RegSetValueExA(saved.key, "Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       DWORD(path.size() + 1));
    }
}

// Each opened key gets back its old value with its old type, or loses Desktop when it had none
// before, and is then closed.
desktop_override::~desktop_override() {
    for (saved_value& saved : saved_) {
        if (!saved.key)
            continue;
        if (saved.present)
            RegSetValueExA(saved.key, "Desktop", 0, saved.type, reinterpret_cast<const BYTE*>(saved.value.c_str()),
                           DWORD(saved.value.size() + 1));
        else
            RegDeleteValueA(saved.key, "Desktop");
        RegCloseKey(saved.key);
    }
}

// This is the integer midpoint of the screen rectangle: left 10 and right 31 give x = 20.
POINT centre(HWND control) {
    RECT box;
    GetWindowRect(control, &box);
    return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

// MAKELPARAM puts x in the low word and y in the high word, the layout the panel reads from
// WM_LBUTTONDOWN.
LPARAM centre_in(HWND panel, HWND control) {
    POINT point = centre(control);
    ScreenToClient(panel, &point);
    return MAKELPARAM(point.x, point.y);
}

void click_well(HWND panel, int id) {
    const LPARAM at = centre_in(panel, GetDlgItem(panel, id));
    // Sent, not posted: a message sent later (Create's click) is handled
    // before any posted one still waiting, and would find the icon unchosen.
    SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(panel, WM_LBUTTONUP, 0, at);
}

// The list's descendants are sorted by window class. The GetParent check keeps only Edit windows
// that are direct children of the list. The fields are ordered by left edge, so the name field
// comes before the address field, and the combo boxes are ordered by top edge.
grid_windows grid_of(HWND email_panel) {
    grid_windows grid;
    HWND list = guidriver::control(email_panel, IDC_EMAIL_RECIPIENTS);
    std::vector<std::pair<LONG, HWND>> fields, types;  // by left edge, by top edge
    for (HWND child : guidriver::children(list)) {
        RECT place;
        GetWindowRect(child, &place);
        const std::string kind = guidriver::class_of(child);
        if (kind == "Edit" && GetParent(child) == list)
            fields.emplace_back(place.left, child);
        else if (kind == "ScrollBar")
            grid.scroll_bar = child;
        else if (kind == "ComboBox")
            types.emplace_back(place.top, child);
    }
    std::sort(fields.begin(), fields.end());
    std::sort(types.begin(), types.end());
    // Name and address are set only when exactly two fields are found; otherwise both stay null.
    if (fields.size() == 2) {
        grid.name = fields[0].second;
        grid.address = fields[1].second;
    }
    for (const auto& type : types)
        grid.types.push_back(type.second);
    return grid;
}

// The row must be below grid.types.size(), since it indexes the combo boxes directly. The Enter is
// posted, not sent, so the grid handles it in its own loop, and the emptied fields show that it
// did.
void enter_row(const grid_windows& grid, int row, int type, const std::string& name, const std::string& address) {
    SendMessageA(grid.types[std::size_t(row)], CB_SETCURSEL, WPARAM(type), 0);
    guidriver::set_text(grid.name, name);
    guidriver::set_text(grid.address, address);
    PostMessageA(grid.name, WM_KEYDOWN, VK_RETURN, 0);
    // The fields move on to the next row and are emptied.
    guidriver::wait_until([&] { return guidriver::text(grid.name).empty() && guidriver::text(grid.address).empty(); },
                          5000);
}

// For points (10,20) and (30,40) and the file a.txt this gives "dropfiles" 10,20;30,40 "a.txt",
// with the step option placed before the points.
std::string drag_command(const std::vector<POINT>& points, const std::vector<std::string>& files,
                         const std::string& step_event) {
    std::string command = quoted(windows_path(DROPFILES_EXE)) + " ";
    if (!step_event.empty())
        command += "--step " + quoted(step_event) + " ";
    for (const POINT& point : points)
        command += std::to_string(point.x) + "," + std::to_string(point.y) + ";";
    // This drops the ';' left after the last point.
    command.pop_back();
    for (const std::string& file : files)
        command += " " + quoted(file);
    return command;
}

// Results are expected below 0x100, one bit per point. When no exit code arrives, 0x200 is
// returned, a value outside that range, so a caller's comparison fails too.
unsigned drag(const std::vector<POINT>& points, const std::vector<std::string>& files) {
    const std::string command = drag_command(points, files);
    guidriver::process run(command);
    const auto code = run.wait_exit();
    EXPECT_TRUE(code && *code < 0x100) << command;
    return code ? *code : 0x200;
}

// The path is copied into a writable MAX_PATH buffer because ExtractAssociatedIconA takes a
// non-const path it may write back to; lstrcpynA cuts longer paths to MAX_PATH - 1 characters.
HICON associated_icon(const std::string& path) {
    char name[MAX_PATH];
    lstrcpynA(name, path.c_str(), MAX_PATH);
    WORD index = 0;
    return ExtractAssociatedIconA(GetModuleHandleA(nullptr), name, &index);
}

// The program is loaded as a data file, so none of its code runs.
HICON program_icon(const std::string& program, int id) {
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return nullptr;
    // Not shared: the icon outlives the module.
    HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
    FreeLibrary(module);
    return icon;
}

// work_folder empties "icon files" on each call, so only this icon's file is there when it is read
// back.
std::string icon_file_of(HICON icon, const std::string& name) {
    const std::string path = work_folder("icon files") + "\\" + name;
    WriteIconFile(icon, path);
    return read_file(path);
}

// The caller-owned icon is destroyed once written. Only the bytes from assembly::icon_image_offset
// onward are kept, and a file shorter than that gives an empty string.
std::string icon_image(const std::string& program, int id) {
    HICON icon = program_icon(program, id);
    EXPECT_TRUE(icon) << program << " " << id;
    const std::string file = icon_file_of(icon);
    DestroyIcon(icon);
    return file.size() < assembly::icon_image_offset ? std::string() : file.substr(assembly::icon_image_offset);
}

// OK is clicked and the box's disappearance awaited, so a following call finds the next box rather
// than this one. A timeout gives a box with an empty caption and text.
box answer_box(DWORD pid, int timeout_ms) {
    HWND window = guidriver::wait_message_box(pid, timeout_ms);
    if (!window)
        return {};
    box shown{guidriver::text(window), guidriver::message_box_text(window)};
    guidriver::click(window, IDOK);
    guidriver::wait_gone(window);
    return shown;
}

bool no_box(DWORD pid) { return guidriver::message_box(pid) == nullptr; }

// The arguments, if any, follow the quoted program path after a space. main_ stays null when no
// #32770 window with the main caption appears, and started() reports that.
builder::builder(const std::string& arguments)
    : program_(std::make_unique<guidriver::process>(quoted(tolvex_exe()) + (arguments.empty() ? "" : " " + arguments))) {
    main_ = guidriver::wait_window(pid(), main_caption, "#32770");
}

// Only dialogs parented directly by the main window count; the first one holding a control with
// this id is returned.
HWND builder::panel_with(int id) const {
    for (HWND child : guidriver::children(main_))
        if (guidriver::class_of(child) == "#32770" && GetParent(child) == main_ && guidriver::control(child, id))
            return child;
    return nullptr;
}

// Create (IDOK) is expected to be enabled exactly when the path exists, and the wait lasts up to 5
// s for that state.
void builder::set_archive(const std::string& path) {
    guidriver::set_control_text(general(), IDC_ARCHIVE, path);
    const bool usable = exists(path);
    guidriver::wait_until([&] { return guidriver::enabled(main_, IDOK) == usable; }, 5000);
}

bool builder::aim_beside(const std::string& archive, const std::string& expansion_path) {
    set_archive(archive);
    HWND panel = general();
    // Row 2 of the SEA target list is the choice this helper uses for placing the SEA beside the
    // archive.
    const bool beside = guidriver::select_row(panel, IDC_SEA_TARGET, 2);
    guidriver::set_control_text(panel, IDC_EXPANSION_PATH, expansion_path);
    return beside && guidriver::set_check(panel, IDC_ALLOW_RECIPIENT_PATH, false);  // the recipient is not asked
}

bool builder::show(HWND panel) {
    HWND tabs = GetDlgItem(main_, IDC_TABS);
    const int count = int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    // The builder swaps panels while it handles the tab's key, which
    // select_tab waits for: a tab's panel shows when it returns, or never.
    for (int tab = 0; tab < count; ++tab)
        if (guidriver::select_tab(tabs, tab) && IsWindowVisible(panel))
            return true;
    return false;
}

HWND builder::panel(std::uint32_t tag) {
    // Each panel by a control that only it has.
    const struct {
        std::uint32_t tag;
        int control;
    } panels[] = {
        {settings::tag_prop, IDC_ARCHIVE},
        {settings::tag_icon, IDC_PREDEFINED_FIRST},
        {settings::tag_ndlg, IDC_NOTIFY_FACE},
        {settings::tag_emal, IDC_EMAIL_RECIPIENTS},
        {settings::tag_post, IDC_POST_INCLUDE},
    };
    for (const auto& entry : panels)
        if (entry.tag == tag) {
            HWND found = panel_with(entry.control);
            if (found && show(found))
                return found;
            ADD_FAILURE() << "the panel of tag " << tag << (found ? " does not show" : " is missing");
            return nullptr;
        }
    ADD_FAILURE() << "no panel has the tag " << tag;
    return nullptr;
}

void builder::click_create() { guidriver::click(main_, IDOK); }

// A WM_NULL the main window handles means its message loop runs again.
bool builder::settle() { return guidriver::handled(main_, WM_NULL); }

// The handle travels in wParam of the builder's own WM_SHOW_CONTROL. The wait ends when focus_of
// reports that very control.
bool builder::focus(HWND control) {
    PostMessageA(main_, WM_SHOW_CONTROL, reinterpret_cast<WPARAM>(control), 0);
    return guidriver::wait_until([&] { return guidriver::focus_of(control) == control; });
}

}  // namespace harness
