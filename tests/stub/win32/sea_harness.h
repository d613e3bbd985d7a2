// What the stub's Wine tests share: fixture and work paths in Windows form,
// SEAs assembled from the built stub and a fixture archive, the stub's
// windows as a recipient meets them, and file-tree checks.
#pragma once

#include <windows.h>

#include <string>

#include "settings/chunks.h"
#include "tests/support/guidriver/files.h"
#include "tests/support/guidriver/guidriver.h"
#include "tests/support/seamaker/seamaker.h"

namespace harness {

constexpr const char* error_caption = "Varrow Self-Extracting Archive";
constexpr const char* dialog_caption = "Self-Extracting Archive";
constexpr const char* password = "open sesame";  // of infozip_secret.zip and 7zz_secret_aes.zip

// A fixture made by tests/fixtures/make_fixtures.py, as a Windows path.
std::string fixture(const std::string& name);
// A fresh, empty folder for one test.
std::string work_folder(const std::string& name);
std::string desktop_folder();
std::string temp_folder();  // with its final backslash

settings::general_settings general(const std::string& expansion_path, bool allow_recipient_path = false,
                                   bool create_path = false);
// The built stub + block + fixture archive, written as folder\name.exe.
std::string write_sea(const std::string& folder, const std::string& name, const seamaker::bytes& block,
                      const std::string& archive);
std::string write_sea(const std::string& folder, const std::string& name, const settings::general_settings& g,
                      const std::string& archive);
seamaker::bytes stub_program();       // the ZIP stub
seamaker::bytes qvx5_stub_program();  // the QVX5 stub
// The QVX5 stub + block + archive bytes, written as folder\name.exe.
std::string write_qvx5_sea(const std::string& folder, const std::string& name, const settings::general_settings& g,
                           const seamaker::bytes& archive);
std::string command_for(const std::string& path);

// The stub's windows, found by caption and by a control only they have.
HWND wait_progress(DWORD pid, int timeout_ms = guidriver::default_timeout_ms);
HWND wait_password(DWORD pid);
HWND wait_error_box(DWORD pid);  // a message box captioned "Varrow Self-Extracting Archive"

// A SEA's exit statuses (the README's recipient section).
enum exit_status : DWORD { sea_done = 0, sea_failed = 1, sea_cancelled = 2 };

// Waits for the program to end; true when it ended with `status` and no
// window of it was seen meanwhile.
bool ended_silently(guidriver::process& program, DWORD status = sea_done);
// Waits for the program to end; true when it ended with `status` and no
// message box of the stub was seen meanwhile (its progress dialog may show).
bool ended_without_message(guidriver::process& program, DWORD status = sea_done);
// Waits until the program ends; true when its exit code is `status`.
bool ended_with(guidriver::process& program, DWORD status);
inline bool ended_with_0(guidriver::process& program) { return ended_with(program, sea_done); }
// The program's windows and their controls, for failure messages.
std::string describe_windows(DWORD pid);

// While it lives, no window can be made on this thread: a dialog the
// system could not make (no desktop heap left, say), for steps run in
// process.
class no_windows {
public:
    no_windows();
    ~no_windows();
    no_windows(const no_windows&) = delete;
    no_windows& operator=(const no_windows&) = delete;
    bool active() const { return hook_ != nullptr; }

private:
    HHOOK hook_;
};

using guidriver::exists;
using guidriver::is_folder;
using guidriver::read_file;
using guidriver::remove_tree;
using guidriver::tree_difference;
using guidriver::write_file;

}  // namespace harness
