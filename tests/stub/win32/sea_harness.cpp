/*
 * Implements the helpers the stub's Wine tests share. SEAs are written by joining a stub program,
 * a settings block and an archive with seamaker::assemble, the stub bytes being read once per
 * process and cached. The wait helpers find the stub's windows by caption plus a control only that
 * window has, and the ended_* helpers poll until the program exits, noting windows seen on the
 * way. no_windows hooks the current thread so that every window creation is refused while the
 * object lives.
 */
#include "tests/stub/win32/sea_harness.h"

#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "stub/resources/resource.h"

namespace harness {

std::string fixture(const std::string& name) { return guidriver::windows_path(TOLVEX_FIXTURES "/" + name); }

// In the recipient's temporary folder, on drive C: of the prefix: Wine's
// folder browser cannot show folders of the Z: drive. One test's folder at
// a time; what an earlier test left goes first.
std::string work_folder(const std::string& name) {
    // temp_folder ends with a backslash, so this gives, for example, C:\...\Temp\stub tests, and
    // name adds \resources below it.
    std::string root = temp_folder() + "stub tests";
    std::string folder = root + "\\" + name;
    // The whole root goes, not just this test's folder, so only one test folder exists at a time;
    // CreateDirectoryA then makes both afresh.
    remove_tree(root);  // what earlier tests left
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string desktop_folder() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
    return path;
}

std::string temp_folder() {
    char path[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, path);
    return path;
}

settings::general_settings general(const std::string& expansion_path, bool allow_recipient_path, bool create_path) {
    return {"Stub test", expansion_path, allow_recipient_path, create_path};
}

seamaker::bytes stub_program() {
    // Read on the first call only; every call returns a copy of the cached bytes, so callers may
    // change theirs.
    static const seamaker::bytes program = seamaker::read_file(guidriver::windows_path(STUB_PROGRAM));
    return program;
}

seamaker::bytes qvx5_stub_program() {
    static const seamaker::bytes program = seamaker::read_file(guidriver::windows_path(QVX5_STUB_PROGRAM));
    return program;
}

std::string write_qvx5_sea(const std::string& folder, const std::string& name, const settings::general_settings& g,
                           const seamaker::bytes& archive) {
    std::string path = folder + "\\" + name + ".exe";
    seamaker::write_file(path, seamaker::assemble(qvx5_stub_program(), seamaker::standard_block(g), archive));
    return path;
}

std::string write_sea(const std::string& folder, const std::string& name, const seamaker::bytes& block,
                      const std::string& archive) {
    std::string path = folder + "\\" + name + ".exe";
    seamaker::write_file(path, seamaker::assemble(stub_program(), block, seamaker::read_file(fixture(archive))));
    return path;
}

std::string write_sea(const std::string& folder, const std::string& name, const settings::general_settings& g,
                      const std::string& archive) {
    return write_sea(folder, name, seamaker::standard_block(g), archive);
}

// Quotes the path, which contains spaces such as those of "stub tests", so that it stays one
// argument.
std::string command_for(const std::string& path) { return "\"" + path + "\""; }

HWND wait_progress(DWORD pid, int timeout_ms) {
    return guidriver::wait_window_if(
        [](HWND w) { return guidriver::text(w) == dialog_caption && guidriver::control(w, IDC_PROGRESS_BAR); }, pid, timeout_ms);
}

HWND wait_password(DWORD pid) {
    return guidriver::wait_window_if(
        [](HWND w) { return guidriver::text(w) == dialog_caption && guidriver::control(w, IDC_PASSWORD_EDIT); }, pid);
}

HWND wait_error_box(DWORD pid) {
    return guidriver::wait_window_if(
        [](HWND w) {
            // #32770 is the dialog class; the text control of a message box has id 0xFFFF.
            return guidriver::class_of(w) == "#32770" && guidriver::text(w) == error_caption &&
                   guidriver::control(w, 0xFFFF);
        },
        pid);
}

bool ended_silently(guidriver::process& program, DWORD status) {
    bool seen = false;
    bool ended = guidriver::wait_until([&] {
        // Any window seen during the wait spoils the result, even if it closes before the program
        // ends.
        if (!guidriver::top_windows(program.id()).empty())
            seen = true;
        return !program.running();
    });
    // The exit code is read only after the program has ended with no window seen.
    return ended && !seen && program.wait_exit(0) == status;
}

bool ended_without_message(guidriver::process& program, DWORD status) {
    bool seen = false;
    bool ended = guidriver::wait_until([&] {
        for (HWND window : guidriver::top_windows(program.id()))
            if (guidriver::control(window, 0xFFFF) && guidriver::text(window) == error_caption)
                seen = true;
        return !program.running();
    });
    return ended && !seen && program.wait_exit(0) == status;
}

bool ended_with(guidriver::process& program, DWORD status) { return program.wait_exit() == status; }

std::string describe_windows(DWORD pid) {
    std::string all;
    for (HWND window : guidriver::top_windows(pid)) {
        // Each window reads as [class "caption": id=class ...], for example [#32770
        // "Self-Extracting Archive": 2=Button].
        all += "[" + guidriver::class_of(window) + " \"" + guidriver::text(window) + "\":";
        for (HWND child : guidriver::children(window))
            all += " " + std::to_string(GetDlgCtrlID(child)) + "=" + guidriver::class_of(child);
        all += "] ";
    }
    return all;
}

namespace {
LRESULT CALLBACK refuse_windows(int code, WPARAM wparam, LPARAM lparam) {
    // Returning nonzero on HCBT_CREATEWND makes the system refuse the window's creation.
    if (code == HCBT_CREATEWND)
        return 1;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
}  // namespace

// Hooks the current thread only; hook_ stays null when the hook cannot be set, which active()
// reports.
no_windows::no_windows() : hook_(SetWindowsHookExA(WH_CBT, refuse_windows, nullptr, GetCurrentThreadId())) {}

no_windows::~no_windows() {
    if (hook_)
        UnhookWindowsHookEx(hook_);
}

}  // namespace harness
