// No library from the program's folder. A SEA runs from wherever it was
// downloaded, next to whatever else lies there: here each stub's SEA and the
// builder start from a folder that also holds libraries named like the
// system's (riched32, wsock32, ws2_32, comctl32, shfolder, secur32, crypt32,
// comdlg32; planted_library.c), with Wine told to prefer such a file to its
// own. A planted library that is loaded leaves "<name>.dll.loaded" beside
// it. The SEAs show their notice, send their e-mail to the loopback mail
// servers of tests/support/smtp_peer.py (one through STARTTLS, so the
// system's TLS and certificate check run too) and extract, all with the
// system's libraries; the builder comes up and opens its file dialog. The
// control, careless_loader, shows that the trap catches a program that
// leaves the search as it is.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <sstream>

#include "tests/stub/win32/email/test_authority.h"
#include "tests/stub/win32/sea_harness.h"
#include "tests/support/qvx5/maker.h"

namespace {

using namespace harness;

constexpr const char* notice_title = "Please read the following before extracting!";
constexpr int archive_browse = 1015;  // the General panel's Browse button

std::vector<std::string> planted_names() {
    std::vector<std::string> names;
    std::istringstream list(PLANTED_NAMES);
    for (std::string name; std::getline(list, name, ',');)
        names.push_back(name);
    return names;
}

// A fresh folder holding every planted library and a copy of `program`.
std::string planted_folder(const std::string& name, const std::string& program = "") {
    const std::string folder = work_folder(name);
    for (const std::string& library : planted_names()) {
        const std::string from = guidriver::windows_path(PLANTED_FOLDER "/" + library + ".dll");
        EXPECT_TRUE(CopyFileA(from.c_str(), (folder + "\\" + library + ".dll").c_str(), FALSE)) << from;
    }
    if (!program.empty()) {
        const std::string from = guidriver::windows_path(program);
        EXPECT_TRUE(CopyFileA(from.c_str(), (folder + from.substr(from.rfind('\\'))).c_str(), FALSE)) << from;
    }
    return folder;
}

// The planted libraries that were loaded, by their markers.
std::vector<std::string> loaded(const std::string& folder) { return guidriver::matching(folder, "*.loaded"); }

std::string listed(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "" : ", ") + name;
    return all.empty() ? "none" : all;
}

// ---- The control ---------------------------------------------------------------

TEST(LibrarySearch, TheTrapCatchesAProgramThatLeavesTheSearchAsItIs) {
    const std::string folder = planted_folder("careless", CARELESS_LOADER);
    std::string arguments;
    std::vector<std::string> expected;
    for (const std::string& library : planted_names()) {
        arguments += " " + library + ".dll";
        expected.push_back(library + ".dll.loaded");
    }
    const guidriver::library_order native_first("careless_loader.exe", planted_names(), "native,builtin");
    guidriver::process careless(command_for(folder + "\\careless_loader.exe") + arguments, folder);
    ASSERT_TRUE(careless.wait_exit());
    std::vector<std::string> markers = loaded(folder);
    std::sort(markers.begin(), markers.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(markers, expected) << "every planted library is taken by a bare-name load";
}

// ---- The stubs -----------------------------------------------------------------

// A panel's chunk payload, as its writer makes it.
template <typename Write>
seamaker::bytes payload(Write write) {
    settings::memory_sink sink;
    settings::payload_writer writer(sink);
    EXPECT_TRUE(write(writer));
    return sink.bytes();
}

seamaker::bytes notice_and_email_block(const std::string& out) {
    settings::notification_settings notice;
    notice.width = 500;
    notice.height = 300;
    notice.title = notice_title;
    notice.confirm_text = "Click OK to proceed with extraction.";
    notice.proceed_text = "OK";
    notice.cancel_text = "Cancel";
    notice.font_name = "Arial";
    notice.font_size = 10;
    const std::string text = "Downloaded next to strangers.";
    notice.plain_text.assign(text.begin(), text.end());

    settings::email_settings email;
    email.request_mode = settings::email_requested;
    email.send_timing = settings::send_before;
    email.recipients = {{settings::to, "Pat Smith", "pat@example.com"}};
    email.subject = "Opened";
    const std::string message = "^E was expanded.";
    email.message.assign(message.begin(), message.end());
    email.message.push_back(0);

    const std::vector<seamaker::chunk> chunks = {
        {settings::tag_prop, seamaker::general_payload(general(out))},
        {settings::tag_icon, {}},
        {settings::tag_ndlg, payload([&](auto& w) { return settings::write_notification(w, true, notice); })},
        {settings::tag_emal, payload([&](auto& w) { return settings::write_email(w, true, email); })},
        {settings::tag_post, seamaker::disabled_payload()}};
    return seamaker::make_block(chunks);
}

// The loopback mail servers a SEA sends to: the one that offers no login,
// and STARTTLS on port 587 (tests/support/smtp_peer.py).
struct mail_server {
    const char* address;
    int port;
    const char* log;  // what the server read as plain SMTP, inside TLS or not
};
constexpr mail_server plain_server{"127.0.0.2", 25, "127.0.0.2.log"};
constexpr mail_server tls_server{"localhost", 587, "127.0.0.1.587.inside.log"};

// The recipient's one mail account, on that server.
void set_mail_account(const mail_server& server) {
    const char* manager = "Software\\Microsoft\\Internet Account Manager";
    SHDeleteKeyA(HKEY_CURRENT_USER, manager);
    HKEY account = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(manager) + "\\Accounts\\00000001").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &account, nullptr),
              ERROR_SUCCESS);
    const std::pair<const char*, std::string> values[] = {{"SMTP Server", server.address},
                                                          {"SMTP Display Name", "Robin Reader"},
                                                          {"SMTP Email Address", "robin@example.org"}};
    for (const auto& [name, value] : values)
        RegSetValueExA(account, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    const DWORD port = DWORD(server.port);
    RegSetValueExA(account, "SMTP Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
    RegCloseKey(account);
}

std::string mail_log(const mail_server& server) {
    return guidriver::windows_path(std::string(SMTP_PEER_LOG) + "/" + server.log);
}

TEST(LibrarySearch, SeasTakeNoLibraryFromTheirFolder) {
    ASSERT_TRUE(trust_test_authority());
    const std::string readme = "Read me.";
    struct stub_case {
        const char* reason;
        seamaker::bytes stub;
        seamaker::bytes archive;
        std::string extracted_file, contents;  // one file the archive holds
        mail_server server;
    } cases[] = {
        {"the ZIP stub, its e-mail through STARTTLS", stub_program(), seamaker::read_file(fixture("python_three.zip")),
         "", "", tls_server},
        {"the QVX5 stub", qvx5_stub_program(),
         test_support::qvx5_maker().file(test_support::windows_item("readme.txt"), readme).finish(), "readme.txt",
         readme, plain_server},
    };
    for (const stub_case& c : cases) {
        set_mail_account(c.server);
        const std::string folder = planted_folder("sea");
        const std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        const std::string sea = folder + "\\Downloaded.exe";
        seamaker::write_file(sea, seamaker::assemble(c.stub, notice_and_email_block(out), c.archive));
        DeleteFileA(mail_log(c.server).c_str());

        const guidriver::library_order native_first("Downloaded.exe", planted_names(), "native,builtin");
        guidriver::process run(command_for(sea), folder);
        HWND notice = guidriver::wait_window(run.id(), notice_title, "#32770");
        ASSERT_TRUE(notice) << c.reason << ": no notice; loaded: " << listed(loaded(folder)) << "; "
                            << describe_windows(run.id());
        const std::vector<HWND> parts = guidriver::children(notice);
        EXPECT_TRUE(std::any_of(parts.begin(), parts.end(),
                                [](HWND child) { return guidriver::class_of(child) == "RICHEDIT"; }))
            << c.reason << ": the notice shows in the system's rich-edit control";
        ASSERT_TRUE(guidriver::click(notice, IDOK));
        HWND email = guidriver::wait_window_if(
            [](HWND w) { return guidriver::text(w) == "E-Mail Notification Requested" && guidriver::control(w, 1028); },
            run.id());
        ASSERT_TRUE(email) << c.reason << ": no e-mail request; " << describe_windows(run.id());
        ASSERT_TRUE(guidriver::click(email, IDOK));
        EXPECT_TRUE(ended_without_message(run)) << c.reason << ": " << describe_windows(run.id());
        EXPECT_TRUE(guidriver::wait_until(
            [&] { return read_file(mail_log(c.server)).find("QUIT\r\n") != std::string::npos; }, 5000))
            << c.reason << ": the message reached the server through the system's Winsock (and TLS)";
        if (c.extracted_file.empty())
            EXPECT_EQ(tree_difference(fixture("three"), out), "") << c.reason;
        else
            EXPECT_EQ(read_file(out + "\\" + c.extracted_file), c.contents) << c.reason;
        EXPECT_EQ(listed(loaded(folder)), "none") << c.reason;
    }
}

// ---- The builder ---------------------------------------------------------------

TEST(LibrarySearch, TheBuilderTakesNoLibraryFromItsFolder) {
    const std::string folder = planted_folder("builder", TOLVEX_EXE);
    const guidriver::library_order native_first("tolvex.exe", planted_names(), "native,builtin");
    guidriver::process builder(command_for(folder + "\\tolvex.exe"), folder);
    HWND main = guidriver::wait_window(builder.id(), "Varrow Self-Extracting Archive", "#32770");
    ASSERT_TRUE(main) << "no main window; loaded: " << listed(loaded(folder));
    // The Notification panel's message field is the system's rich-edit control.
    EXPECT_TRUE(guidriver::wait_until([&] {
        for (HWND child : guidriver::children(main))
            if (guidriver::class_of(child) == "RICHEDIT")
                return true;
        return false;
    }));
    // The General panel's Browse opens the system's file dialog.
    HWND general = nullptr;
    for (HWND child : guidriver::children(main))
        if (!general && guidriver::class_of(child) == "#32770" && IsWindowVisible(child) &&
            guidriver::control(child, archive_browse))
            general = child;
    ASSERT_TRUE(general) << "no General panel";
    ASSERT_TRUE(guidriver::click(general, archive_browse));
    HWND open = guidriver::wait_window(builder.id(), "Select Packrite or ZIP file...", "#32770");
    EXPECT_TRUE(open) << "no file dialog; loaded: " << listed(loaded(folder));
    if (open)
        guidriver::click(open, IDCANCEL);
    EXPECT_EQ(listed(loaded(folder)), "none");
}

}  // namespace
