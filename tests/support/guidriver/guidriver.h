// guidriver: test-only helpers that drive a real Windows program through its
// windows, as a person would, with a timeout on every wait.
//
// Clicks are posted as the button's WM_COMMAND to its parent rather than sent:
// a click that opens a modal dialog would otherwise block the test until that
// dialog closes. Texts travel with WM_GETTEXT / WM_SETTEXT, which Windows
// copies between processes.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace guidriver {

constexpr int default_timeout_ms = 20000;

// A started program; killed on destruction if still running.
class process {
public:
    // command_line (UTF-8, or the ANSI page) is passed to CreateProcessW as
    // is (quote the program path).
    explicit process(const std::string& command_line, const std::string& directory = "");
    ~process();
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    DWORD id() const { return info_.dwProcessId; }
    bool running() const;
    // The exit code, or nothing when the program did not end in time.
    std::optional<DWORD> wait_exit(int timeout_ms = default_timeout_ms);
    void kill();

private:
    PROCESS_INFORMATION info_{};
};

// Visible top-level windows of a process (pid 0: any process).
std::vector<HWND> top_windows(DWORD pid);
std::vector<HWND> children(HWND parent);

std::string class_of(HWND window);
std::string text(HWND window);
// The caption the system keeps for a window of another process, read
// without a message: it answers while that process is busy (text() gets
// nothing from a thread that has not looked at its messages for 5 s).
std::string caption(HWND window);
HWND control(HWND dialog, int id);
std::string control_text(HWND dialog, int id);

// Waits for a visible top-level window of the process whose caption is
// `caption` (empty: any) and class is `class_name` (null: any).
HWND wait_window(DWORD pid, const std::string& caption, const char* class_name = nullptr,
                 int timeout_ms = default_timeout_ms);
HWND wait_window_if(const std::function<bool(HWND)>& wanted, DWORD pid, int timeout_ms = default_timeout_ms);
// A message box (class "#32770" holding a static 65535) of the process that
// is up now, or null; and one waited for.
HWND message_box(DWORD pid);
HWND wait_message_box(DWORD pid, int timeout_ms = default_timeout_ms);
std::string message_box_text(HWND box);
bool wait_gone(HWND window, int timeout_ms = default_timeout_ms);
// Polls until the condition holds; false on timeout.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = default_timeout_ms);
// Sends the message and waits until the window's procedure has returned
// from it: true then, false when it did not in time (it is showing a modal
// window, say). A program reached this way is in a known state: it has
// handled the message and takes messages again, so what it shows in
// answer is up. A sent message goes before every posted one; send WM_NULL
// to wait for the end of what a posted message started only when that has
// begun (its window is up, or it was answered).
bool handled(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0, int timeout_ms = default_timeout_ms);

void set_text(HWND window, const std::string& value);
void set_control_text(HWND dialog, int id, const std::string& value);
// Posts the click of button `id` to its dialog; false if the button is
// missing, hidden or disabled, as a person could not click it either.
bool click(HWND dialog, int id);
bool checked(HWND dialog, int id);
bool enabled(HWND dialog, int id);

// Wine's load order for libraries of every program of this file name (such
// as "tolvex.exe") started while the object lives, as the program's own
// setting ("native,builtin": a library file of that name found in the search
// first, Wine's own after; "": left out). The setting goes with the object.
class library_order {
public:
    library_order(const std::string& program, const std::vector<std::string>& libraries, const std::string& order);
    ~library_order();
    library_order(const library_order&) = delete;
    library_order& operator=(const library_order&) = delete;

private:
    std::string key_;
};

// Wine leaves a system library (such as "riched32") out of every program of
// this file name started while the object lives.
class library_left_out : public library_order {
public:
    library_left_out(const std::string& program, const std::string& library) : library_order(program, {library}, "") {}
};

// ---- Real keys and mouse (input.cpp) -----------------------------------------
// Keys go through the system's input queue to the foreground window's
// focus, past its program's dialog handling, as a keyboard's do; mouse
// input goes to the window under the pointer (screen co-ordinates).

// The window with the keyboard focus in the thread of this window.
HWND focus_of(HWND window);
// Makes the window's top-level window the foreground window, which real
// keys reach; false on timeout.
bool bring_to_front(HWND window, int timeout_ms = default_timeout_ms);
// Presses and releases a key (a virtual-key code), Shift and Ctrl held
// when asked.
void press_key(WORD key, bool shift = false, bool control = false);
// Types the text as keys of the keyboard layout (characters it has no key
// for are left out).
void type_text(const std::string& text);
// A left click, and a press at one point released at another; false when
// the pointer did not get there.
bool mouse_click(POINT at);
bool mouse_drag(POINT from, POINT to);

// ---- The shell's folder browser (folder_browser.cpp) ----------------------
// Its window is a "#32770" holding a tree of class "SysTreeView32"; OK and
// Cancel are the buttons IDOK and IDCANCEL.

HWND wait_folder_browser(DWORD pid, int timeout_ms = default_timeout_ms);
HWND browser_tree(HWND browser);
// The text of the tree item that is selected, e.g. "Desktop" or a folder's
// name; empty when nothing is selected.
std::string browser_selection(HWND browser);
// Selects a folder by its path: clicked in the tree by its names, from the
// lowest folder of the path that the tree shows above the current
// selection, or else as the browser's own program would (BFFM_SETSELECTION;
// the text is copied into the browser's process). Then waits until the tree
// has shown the folder's name selected for several polls in a row. Wine's
// browser may rebuild its tree shortly after opening and drop the
// selection; it is then made again. False on timeout.
bool select_browser_folder(HWND browser, const std::string& path, int timeout_ms = default_timeout_ms);

// ---- Controls, menus and common dialogs (dialogs.cpp) ----------------------

// Selects a row of a combo box and tells its dialog, as a person's choice
// would (CBN_SELCHANGE, then CBN_SELENDOK).
bool select_row(HWND dialog, int id, int row);
int selected_row(HWND dialog, int id);
// Clicks a check box until it shows the wanted state; false on timeout.
bool set_check(HWND dialog, int id, bool on, int timeout_ms = default_timeout_ms);
// Moves a tab control's selection to tab `index` with the arrow keys, so
// the control notifies its parent as for a person's choice.
bool select_tab(HWND tabs, int index, int timeout_ms = default_timeout_ms);
int selected_tab(HWND tabs);
// State of a menu item of a window's menu bar, by command id; nothing when
// the window has no such item. Under Wine only for this process's windows:
// another process's menus cannot be read there.
std::optional<bool> menu_item_enabled(HWND window, int command);
// Posts the command of a menu item, as choosing it would.
bool choose_menu_item(HWND window, int command);
// The Open or Save dialog of the common dialog library: types the path into
// its file name field and presses its OK button.
bool choose_file(HWND dialog, const std::string& path);

}  // namespace guidriver
