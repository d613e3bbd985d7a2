/*
 * Drives the programs under test from the test process: it starts and reaps a process, finds the
 * visible top-level windows of a process and their controls, reads and sets their texts and
 * buttons, and writes registry values for a program's lifetime. Every wait goes through
 * wait_until, which polls every 25 ms, and window searches go through top_windows. A search is
 * therefore re-run on each poll and never cached. Messages to another process carry a 5 s timeout,
 * so a program that hangs cannot block a test. library_order writes its registry values when
 * constructed and deletes the key when destroyed.
 */
#include "tests/support/guidriver/guidriver.h"

#include "tests/support/guidriver/files.h"

#include <stdexcept>

namespace guidriver {

namespace {
constexpr int poll_ms = 25;
constexpr UINT message_timeout_ms = 5000;
}  // namespace

// The line is converted to wide text in a writable buffer, as CreateProcessW requires. An empty
// directory keeps the test's current folder. Failure throws with the system error code.
process::process(const std::string& command_line, const std::string& directory) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = wide(command_line);
    const std::wstring folder = wide(directory);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : folder.c_str(), &startup, &info_))
        throw std::runtime_error("cannot start " + command_line + ": error " + std::to_string(GetLastError()));
}

process::~process() {
    // Destroying a running process kills it first, so a test that fails partway leaves no program
    // behind.
    if (running())
        kill();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

// A zero wait that times out means the process is not yet signalled, that is, still running.
bool process::running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

// No value when the process has not ended in time; otherwise its exit code, such as 1 after
// kill().
std::optional<DWORD> process::wait_exit(int timeout_ms) {
    if (WaitForSingleObject(info_.hProcess, DWORD(timeout_ms)) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

void process::kill() {
    // Waits up to 5 s for the termination to finish, so running() afterwards reads the process as
    // ended.
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
}

namespace {

struct window_search {
    DWORD pid;
    std::vector<HWND> found;
};

// A pid of 0 takes windows of every process. Hidden windows are skipped, and returning TRUE
// continues the enumeration.
BOOL CALLBACK add_top_window(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<window_search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((s->pid == 0 || owner == s->pid) && IsWindowVisible(window))
        s->found.push_back(window);
    return TRUE;
}

// No filter is applied; EnumChildWindows walks all descendants, not just direct children.
BOOL CALLBACK add_child(HWND window, LPARAM param) {
    reinterpret_cast<window_search*>(param)->found.push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> top_windows(DWORD pid) {
    window_search s{pid, {}};
    EnumWindows(add_top_window, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::vector<HWND> children(HWND parent) {
    window_search s{0, {}};
    EnumChildWindows(parent, add_child, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::string class_of(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Asks for the length first and sizes the buffer one larger for the terminator. The result is
// trimmed to the count actually copied, so text that shrank between the two messages still reads
// right. A failed length query gives "".
std::string text(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, message_timeout_ms, &length))
        return {};
    std::string value(length + 1, '\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, value.size(), reinterpret_cast<LPARAM>(value.data()), SMTO_ABORTIFHUNG,
                        message_timeout_ms, &copied);
    value.resize(copied);
    return value;
}

// Unlike text(), this reads through GetWindowTextA into a fixed buffer and keeps at most 511
// characters.
std::string caption(HWND window) {
    char value[512] = "";
    GetWindowTextA(window, value, sizeof value);
    return value;
}

HWND control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::string control_text(HWND dialog, int id) {
    HWND item = control(dialog, id);
    return item ? text(item) : std::string();
}

// The condition is checked before the time, so it runs at least once, even with a timeout of 0.
// Unsigned tick subtraction keeps the elapsed time right across a counter wrap.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    for (DWORD start = GetTickCount();;) {
        if (condition())
            return true;
        if (int(GetTickCount() - start) > timeout_ms)
            return false;
        Sleep(poll_ms);
    }
}

// SMTO_NORMAL waits the full time even for a hung window. True means the window handled the
// message within the time.
bool handled(HWND window, UINT message, WPARAM wparam, LPARAM lparam, int timeout_ms) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, UINT(timeout_ms), &result) != 0;
}

HWND wait_window_if(const std::function<bool(HWND)>& wanted, DWORD pid, int timeout_ms) {
    HWND found = nullptr;
    // found stays null when the time runs out.
    wait_until(
        [&] {
            for (HWND window : top_windows(pid))
                if (wanted(window)) {
                    found = window;
                    return true;
                }
            return false;
        },
        timeout_ms);
    return found;
}

HWND wait_window(DWORD pid, const std::string& caption, const char* class_name, int timeout_ms) {
    return wait_window_if(
        [&](HWND window) {
            // An empty caption or a null class name matches any window.
            return (caption.empty() || text(window) == caption) && (!class_name || class_of(window) == class_name);
        },
        pid, timeout_ms);
}

namespace {
// Found once it shows its text: a box seen between its creation and its
// initialisation would read as empty.
bool is_message_box(HWND window) {
    // A dialog counts only when control 0xFFFF exists and already holds text.
    return class_of(window) == "#32770" && control(window, 0xFFFF) && !control_text(window, 0xFFFF).empty();
}
}  // namespace

HWND message_box(DWORD pid) {
    for (HWND window : top_windows(pid))
        if (is_message_box(window))
            return window;
    return nullptr;
}

HWND wait_message_box(DWORD pid, int timeout_ms) { return wait_window_if(is_message_box, pid, timeout_ms); }

std::string message_box_text(HWND box) { return control_text(box, 0xFFFF); }

bool wait_gone(HWND window, int timeout_ms) {
    // A destroyed window and one that is merely hidden both count as gone.
    return wait_until([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout_ms);
}

void set_text(HWND window, const std::string& value) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()), SMTO_ABORTIFHUNG,
                        message_timeout_ms, &result);
}

void set_control_text(HWND dialog, int id, const std::string& value) {
    if (HWND item = control(dialog, id))
        set_text(item, value);
}

bool click(HWND dialog, int id) {
    HWND button = control(dialog, id);
    // Hidden or disabled buttons are refused, as a user could not click them. The click is posted,
    // so one that opens a modal loop does not block the caller.
    if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button))
        return false;
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool checked(HWND dialog, int id) {
    DWORD_PTR state = 0;
    SendMessageTimeoutA(control(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, message_timeout_ms, &state);
    // Only BST_CHECKED reads as true; an indeterminate box reads as unchecked.
    return state == BST_CHECKED;
}

bool enabled(HWND dialog, int id) {
    HWND item = control(dialog, id);
    return item && IsWindowEnabled(item);
}

// For program "setup.exe" the key is Software\Wine\AppDefaults\setup.exe\DllOverrides. When the
// key cannot be created, nothing is written, and the destructor still tries to delete it.
library_order::library_order(const std::string& program, const std::vector<std::string>& libraries,
                             const std::string& order)
    : key_("Software\\Wine\\AppDefaults\\" + program + "\\DllOverrides") {
    HKEY overrides = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &overrides, nullptr) !=
        ERROR_SUCCESS)
        return;
    // Every library gets the same order string, with its size counting the terminator.
    for (const std::string& library : libraries)
        RegSetValueExA(overrides, library.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order.c_str()),
                       DWORD(order.size() + 1));
    RegCloseKey(overrides);
}

// Deletes only the DllOverrides key; the program's own key is left in place.
library_order::~library_order() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }

}  // namespace guidriver
