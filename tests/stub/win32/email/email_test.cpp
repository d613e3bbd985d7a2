// The e-mail notification as a recipient meets it: a SEA asks for (or
// requires) the notification, the recipient picks an account from the
// registry and confirms, and a real SMTP server on loopback receives the
// message (tests/support/smtp_peer.py, started as a ctest fixture; it keeps
// the bytes each connection sent). The accounts are written into the Wine
// registry with reg.exe, as a recipient's mail program would have left them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>

#include "stub/resources/resource.h"
#include "tests/stub/win32/email/test_authority.h"
#include "tests/stub/win32/sea_harness.h"
#include "tests/support/win32/profile_folder.h"

namespace {

using namespace harness;

// Each loopback address is one server of the peer, with its own behaviour. The stub's EHLO names
// the server as it was given, so the expected conversations begin with "EHLO " and this address.
constexpr const char* auth_server = "127.0.0.1";     // offers AUTH LOGIN
constexpr const char* plain_server = "127.0.0.2";    // offers no login
constexpr const char* silent_server = "127.0.0.3";   // never answers, hangs up after 1 s
constexpr const char* closed_server = "127.0.0.4";   // refuses connections
constexpr const char* slow_server = "127.0.0.5";     // greets after 2 s, cuts off a client that speaks first
constexpr const char* bytes_server = "127.0.0.6";    // replies one byte at a time
constexpr const char* tls_server = "localhost";     // 127.0.0.1, the name its certificates are for
// Every test account lives below this key. set_accounts deletes the whole key before it writes, so
// no account survives from an earlier test.
constexpr const char* accounts_key = "HKCU\\Software\\Microsoft\\Internet Account Manager";
// Caption of the box that reports why a send failed. next_message returns it before the "|".
constexpr const char* error_box_caption = "E-Mail Notification Error";

// ---- The recipient's accounts ------------------------------------------------

struct account {
    // A relative key that may hold backslashes and go deeper than one level, as
    // "Accounts\\00000002\\Deeper" does.
    std::string key;  // below the account manager's key
    std::string server, display_name, address;
    // A port of 0 and a secure flag of -1 write no value at all. The stub then shows its own
    // defaults: port 25 and the secure box unchecked.
    int port = 0;     // "SMTP Port"; 0: none
    int secure = -1;  // "SMTP Secure Connection"; -1: none
};

// Runs reg.exe as a process of its own and fails the test on a nonzero exit, showing the
// arguments. The ASSERT returns only from run_reg, so the caller goes on.
void run_reg(const std::string& arguments) {
    guidriver::process reg("reg.exe " + arguments);
    ASSERT_EQ(reg.wait_exit(), 0u) << arguments;
}

void set_accounts(const std::vector<account>& accounts) {
    guidriver::process clear("reg.exe delete \"" + std::string(accounts_key) + "\" /f");
    clear.wait_exit();
    for (const account& a : accounts) {
        const std::string key = "\"" + std::string(accounts_key) + "\\" + a.key + "\"";
        const std::pair<const char*, std::string> values[] = {
            {"SMTP Server", a.server}, {"SMTP Display Name", a.display_name}, {"SMTP Email Address", a.address}};
        // An empty string writes no value rather than an empty one. So the nameless account in
        // TheAccountsOnOffer has no "SMTP Display Name" at all.
        for (const auto& [name, value] : values)
            if (!value.empty())
                run_reg("add " + key + " /v \"" + name + "\" /d \"" + value + "\" /f");
        if (a.port)
            run_reg("add " + key + " /v \"SMTP Port\" /t REG_DWORD /d " + std::to_string(a.port) + " /f");
        if (a.secure >= 0)
            run_reg("add " + key + " /v \"SMTP Secure Connection\" /t REG_DWORD /d " + std::to_string(a.secure) + " /f");
    }
}

// ---- The server's record -------------------------------------------------------

std::string log_path(const std::string& server) {
    // One conversation log per server address, in the folder the peer writes to. The path is
    // converted to Windows form for the Wine process.
    return guidriver::windows_path(std::string(SMTP_PEER_LOG) + "/" + server + ".log");
}

// The TLS servers on 127.0.0.1 (tests/support/smtp_peer.py): the bytes on
// the wire, what the server read inside TLS, the message it kept.
std::string port_file(int port, const char* kind) {
    // For example, port 587 and kind ".inside.log" give 127.0.0.1.587.inside.log.
    return guidriver::windows_path(std::string(SMTP_PEER_LOG) + "/127.0.0.1." + std::to_string(port) + kind);
}

// Forgets what the prefix remembers of earlier revocation checks. Wine 8
// keeps each certificate's result on disk but reads a revoked one back as
// good, so a certificate is checked afresh only by a prefix that has not met it.
void forget_revocation_checks() {
    // An empty profile variable leaves a relative folder, which the search then simply does not
    // find.
    char profile[MAX_PATH] = "";
    GetEnvironmentVariableA("USERPROFILE", profile, sizeof profile);
    const std::string folder = std::string(profile) + "\\AppData\\LocalLow\\Microsoft\\CryptnetUrlCache\\Content\\";
    WIN32_FIND_DATAA found;
    // The "*" search also returns "." and "..". Those are folders, which DeleteFileA does not
    // delete, so only the cached entries go.
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
        DeleteFileA((folder + found.cFileName).c_str());
    while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string mail_path(const std::string& server) {
    return guidriver::windows_path(std::string(SMTP_PEER_LOG) + "/" + server + ".mail");
}

// Clears the log and the kept mail of the servers on plain SMTP, so that each run is judged only
// by what it sent itself. The files of the TLS servers are cleared per port in their own tests.
void forget_conversations() {
    for (const char* server : {auth_server, plain_server, silent_server, slow_server, bytes_server}) {
        DeleteFileA(log_path(server).c_str());
        DeleteFileA(mail_path(server).c_str());
    }
}

// What the client sent to the server, once the connection has ended.
std::string conversation(const std::string& server) {
    std::string sent;
    // Rereads the log until a QUIT shows the connection is over, for at most 5 s. If no QUIT
    // comes, it returns whatever was read last, possibly "".
    guidriver::wait_until([&] { return (sent = read_file(log_path(server))).find("QUIT\r\n") != std::string::npos; },
                          5000);
    return sent;
}

// "Mar 05, 2002 14:07:09"
bool is_date_time(const std::string& text) {
    // In the shape, 'A' stands for an upper-case letter, 'a' for a lower-case one and '0' for a
    // digit; every other character must match itself. Its length of 21 is the length that
    // RequestedBeforeExtractionReachesTheServer cuts out of the message.
    const std::string shape = "Aaa 00, 0000 00:00:00";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The <cctype> tests are undefined for negative char values, hence the cast to unsigned
        // char.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool fits = shape[i] == 'A'   ? std::isupper(c)
                          : shape[i] == 'a' ? std::islower(c)
                          : shape[i] == '0' ? std::isdigit(c)
                                            : c == static_cast<unsigned char>(shape[i]);
        if (!fits)
            return false;
    }
    return true;
}

// ---- SEAs ------------------------------------------------------------------------

settings::email_settings creator_email(std::uint16_t mode, std::uint16_t timing, bool offer_copy = false) {
    settings::email_settings email;
    email.request_mode = mode;
    email.send_timing = timing;
    email.offer_copy = offer_copy;
    // Two To recipients (one without a name), a Cc and a Bcc. All four get an RCPT, but the Bcc
    // appears in no header.
    email.recipients = {{settings::to, "Pat Smith", "pat@example.com"},
                        {settings::to, "", "kim@example.com"},
                        {settings::cc, "Lee", "lee@example.com"},
                        {settings::bcc, "Hidden", "hidden@example.com"}};
    email.subject = "Your archive was opened";
    // ^E and ^D are replaced by the stub; "^caret" must come through unchanged. The lone "." line
    // must be doubled on the wire, and the 600 x's make one long line.
    const std::string text = "^E was expanded on ^D.\r\n.\r\nA ^caret stays.\r\n" + std::string(600, 'x');
    email.message.assign(text.begin(), text.end());
    // The message is stored with a terminating NUL.
    email.message.push_back(0);
    return email;
}

struct email_sea {
    std::string folder;
    std::string out;
    std::string path;
};

// Each call gets a fresh work folder, with an out folder for the files. The name is the SEA's
// name, which ^E turns into a quoted, upper-case name, for example "Holiday Photos" into "HOLIDAY
// PHOTOS".
email_sea write_email_sea(const std::string& name, const settings::email_settings& email) {
    email_sea sea;
    sea.folder = work_folder("email");
    sea.out = sea.folder + "\\out";
    CreateDirectoryA(sea.out.c_str(), nullptr);
    settings::memory_sink sink;
    settings::payload_writer payload(sink);
    // Serialises the e-mail settings; the block below carries them under tag_emal.
    EXPECT_TRUE(settings::write_email(payload, true, email));
    // The general settings point the expansion at out. The ndlg and post tags are written as
    // disabled, so no window other than the e-mail dialog and the message boxes appears.
    const seamaker::bytes block = seamaker::make_block({{settings::tag_prop, seamaker::general_payload(general(sea.out))},
                                                        {settings::tag_icon, {}},
                                                        {settings::tag_ndlg, seamaker::disabled_payload()},
                                                        {settings::tag_emal, sink.bytes()},
                                                        {settings::tag_post, seamaker::disabled_payload()}});
    sea.path = write_sea(sea.folder, name, block, "python_three.zip");
    // Cleared after the SEA is written, so the logs start empty for the run that follows.
    forget_conversations();
    return sea;
}

// True only when out holds exactly the fixture tree "three", which python_three.zip expands to.
bool extracted(const email_sea& sea) { return tree_difference(fixture("three"), sea.out).empty(); }

// Matches the e-mail dialog by its caption and by its server details button. next_message uses
// that same button to tell the dialog apart from a message box.
HWND wait_email_dialog(DWORD pid, const char* caption = "E-Mail Notification Requested") {
    return guidriver::wait_window_if(
        [&](HWND w) { return guidriver::text(w) == caption && guidriver::control(w, IDC_EMAIL_SERVER_DETAILS); }, pid);
}

std::vector<std::string> combo_rows(HWND dialog) {
    HWND combo = guidriver::control(dialog, IDC_EMAIL_ACCOUNT);
    std::vector<std::string> rows;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The wide form: Wine copies only that one between processes whole.
        wchar_t row[256] = L"";
        // Narrowing each wchar_t to a char holds only for ASCII text.
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(row));
        rows.emplace_back(row, row + wcslen(row));  // the addresses are ASCII
    }
    return rows;
}

// Waits for the next message box of the run and closes it with OK; its
// caption and text, "|" between them.
std::string next_message(guidriver::process& run, int timeout_ms = guidriver::default_timeout_ms) {
    // The e-mail dialog's own statics have the message box's text id too.
    HWND box = guidriver::wait_window_if(
        [](HWND w) {
            // A dialog of class #32770 with message-box text and no server details button. Without
            // that last test the e-mail dialog itself could be taken for the box.
            return guidriver::class_of(w) == "#32770" && !guidriver::message_box_text(w).empty() &&
                   !guidriver::control(w, IDC_EMAIL_SERVER_DETAILS);
        },
        run.id(), timeout_ms);
    // On a timeout the result describes the run's windows, so the failed comparison shows what was
    // on screen.
    if (!box)
        return "(no message box) " + describe_windows(run.id());
    std::string seen = guidriver::text(box) + "|" + guidriver::message_box_text(box);
    guidriver::click(box, IDOK);
    // Waits until the box is gone, so the next call cannot find the same box a second time.
    guidriver::wait_gone(box);
    return seen;
}

// A required notification before extraction that failed: the error box,
// then the run's message, nothing extracted, and a failed run's status.
void expect_required_failure(guidriver::process& run, const email_sea& sea, const std::string& error,
                             const char* reason) {
    // Two boxes, in this order: first the cause, then the run's own message under the "Stub test"
    // title.
    EXPECT_EQ(next_message(run), std::string(error_box_caption) + "|" + error) << reason;
    EXPECT_EQ(next_message(run), "Stub test|The required e-mail notification could not be sent. Expansion cannot proceed.")
        << reason;
    EXPECT_TRUE(ended_with(run, sea_failed)) << reason;
    EXPECT_FALSE(extracted(sea)) << reason;
}

// Every test starts with one named account on plain_server. Tests that need a different account
// call set_accounts again.
class StubEmail : public ::testing::Test {
protected:
    void SetUp() override {
        set_accounts({{"Accounts\\00000001", plain_server, "Robin Reader", "robin@example.org"}});
    }
};

TEST_F(StubEmail, RequestedBeforeExtractionReachesTheServer) {
    // Requested before extraction, with a copy offered to the recipient.
    const email_sea sea = write_email_sea("Holiday Photos", creator_email(settings::email_requested,
                                                                          settings::send_before, true));
    guidriver::process run(command_for(sea.path));
    HWND dialog = wait_email_dialog(run.id());
    ASSERT_TRUE(dialog) << describe_windows(run.id());
    // The dialog's first child is the static holding the request text.
    EXPECT_EQ(guidriver::text(guidriver::children(dialog).front()),
              "The creator of this archive has requested that they be notified by e-mail that it has been expanded.");
    EXPECT_EQ(guidriver::control_text(dialog, IDCANCEL), "Skip");
    // The combo box lists each account by its address.
    EXPECT_EQ(combo_rows(dialog), std::vector<std::string>{"robin@example.org"});
    EXPECT_EQ(guidriver::control_text(dialog, IDC_EMAIL_SERVER), plain_server);
    EXPECT_EQ(guidriver::control_text(dialog, IDC_EMAIL_PORT), "25") << "no port in the registry: the standard one";
    EXPECT_FALSE(guidriver::checked(dialog, IDC_EMAIL_SECURE)) << "no security asked for";
    // Checking the copy adds the recipient's own address: as the last RCPT and in the Cc header.
    ASSERT_TRUE(guidriver::set_check(dialog, IDC_EMAIL_COPY, true)) << "the copy is offered";
    ASSERT_TRUE(guidriver::click(dialog, IDOK));
    ASSERT_TRUE(ended_without_message(run)) << describe_windows(run.id());
    EXPECT_TRUE(extracted(sea));

    // The envelope has one RCPT per recipient, Bcc and copy included. The To and Cc headers leave
    // the Bcc out, and From carries the account's display name.
    const std::string sent = conversation(plain_server);
    const std::string envelope =
        "EHLO 127.0.0.2\r\n"
        "MAIL FROM:<robin@example.org>\r\n"
        "RCPT TO:<pat@example.com>\r\n"
        "RCPT TO:<kim@example.com>\r\n"
        "RCPT TO:<lee@example.com>\r\n"
        "RCPT TO:<hidden@example.com>\r\n"
        "RCPT TO:<robin@example.org>\r\n"
        "DATA\r\n"
        "From: Robin Reader <robin@example.org>\r\n"
        "To: Pat Smith <pat@example.com>, <kim@example.com>\r\n"
        "Cc: Lee <lee@example.com>, Robin Reader <robin@example.org>\r\n"
        "Subject: Your archive was opened\r\n"
        "\r\n"
        "\"HOLIDAY PHOTOS\" was expanded on ";
    // An ASSERT, because the offsets below are counted from the end of this prefix.
    ASSERT_EQ(sent.substr(0, envelope.size()), envelope);
    const std::string date = sent.substr(envelope.size(), 21);
    EXPECT_TRUE(is_date_time(date)) << date;
    // After the date: the ".\r\n" ending the sentence, the lone "." line doubled to "..", the long
    // line, then the end-of-data line and QUIT.
    EXPECT_EQ(sent.substr(envelope.size() + 21),
              ".\r\n..\r\nA ^caret stays.\r\n" + std::string(600, 'x') + "\r\n.\r\nQUIT\r\n");
}

TEST_F(StubEmail, LogsInWhenTheServerOffersItAndMasksThePassword) {
    set_accounts({{"Accounts\\00000001", auth_server, "Robin Reader", "robin@example.org"}});
    // Required after extraction: the cancel button reads Cancel rather than Skip, and no copy is
    // offered.
    const email_sea sea = write_email_sea("auth", creator_email(settings::email_required, settings::send_after));
    guidriver::process run(command_for(sea.path));
    HWND dialog = wait_email_dialog(run.id(), "E-Mail Notification Required");
    ASSERT_TRUE(dialog) << describe_windows(run.id());
    EXPECT_EQ(guidriver::control_text(dialog, IDCANCEL), "Cancel");
    EXPECT_FALSE(IsWindowVisible(guidriver::control(dialog, IDC_EMAIL_COPY))) << "no copy offered";
    EXPECT_FALSE(IsWindowVisible(guidriver::control(dialog, IDC_EMAIL_PASSWORD))) << "details start collapsed";
    RECT collapsed;
    GetWindowRect(dialog, &collapsed);
    ASSERT_TRUE(guidriver::click(dialog, IDC_EMAIL_SERVER_DETAILS));
    ASSERT_TRUE(guidriver::wait_until(
        [&] { return IsWindowVisible(guidriver::control(dialog, IDC_EMAIL_PASSWORD)) != FALSE; }));
    EXPECT_EQ(guidriver::control_text(dialog, IDC_EMAIL_SERVER_DETAILS), "Hide Server Details");
    RECT expanded;
    GetWindowRect(dialog, &expanded);
    // Showing the server details makes the dialog 160 pixels taller.
    EXPECT_EQ((expanded.bottom - expanded.top) - (collapsed.bottom - collapsed.top), 160);
    EXPECT_TRUE(GetWindowLongA(guidriver::control(dialog, IDC_EMAIL_PASSWORD), GWL_STYLE) & ES_PASSWORD);
    // The note says truthfully where the password goes.
    std::string note;
    // rfind(prefix, 0) == 0 is a starts-with test.
    for (HWND child : guidriver::children(dialog))
        if (guidriver::text(child).rfind("Note:", 0) == 0)
            note = guidriver::text(child);
    EXPECT_NE(note.find("Your password is sent only to the mail server named above, over an encrypted connection "
                        "when the server supports one, and is not stored by this archive."),
              std::string::npos)
        << note;
    guidriver::set_control_text(dialog, IDC_EMAIL_LOGIN_ID, "robin");
    guidriver::set_control_text(dialog, IDC_EMAIL_PASSWORD, "secret");
    ASSERT_TRUE(guidriver::click(dialog, IDOK));
    ASSERT_TRUE(ended_without_message(run)) << describe_windows(run.id());
    EXPECT_TRUE(extracted(sea));
    const std::string sent = conversation(auth_server);
    // After AUTH LOGIN come two lines: the typed login id and password, each base64-encoded as
    // that mechanism sends them. Both come before MAIL FROM.
    const std::string login = "EHLO 127.0.0.1\r\nAUTH LOGIN\r\ncm9iaW4=\r\nc2VjcmV0\r\nMAIL FROM:<robin@example.org>\r\n";
    EXPECT_EQ(sent.substr(0, login.size()), login);
}

// Each case keeps the same login id; only the server and the password change.
TEST_F(StubEmail, NoLoginWithoutTheOfferOrWithoutAPassword) {
    struct login_case {
        const char* reason;
        const char* server;
        const char* password;
    } cases[] = {
        {"the server does not offer AUTH LOGIN", plain_server, "secret"},
        {"offered, but the password is empty", auth_server, ""},
    };
    for (const auto& c : cases) {
        set_accounts({{"Accounts\\00000001", c.server, "Robin Reader", "robin@example.org"}});
        const email_sea sea = write_email_sea("login", creator_email(settings::email_requested, settings::send_after));
        guidriver::process run(command_for(sea.path));
        HWND dialog = wait_email_dialog(run.id());
        ASSERT_TRUE(dialog) << c.reason;
        guidriver::set_control_text(dialog, IDC_EMAIL_LOGIN_ID, "robin");
        guidriver::set_control_text(dialog, IDC_EMAIL_PASSWORD, c.password);
        ASSERT_TRUE(guidriver::click(dialog, IDOK));
        ASSERT_TRUE(ended_without_message(run)) << c.reason;
        const std::string sent = conversation(c.server);
        EXPECT_EQ(sent.find("AUTH"), std::string::npos) << c.reason;
        // Both servers have nine-character addresses, so "EHLO " plus the address plus CRLF is 16
        // bytes in either case.
        EXPECT_EQ(sent.substr(0, 16), "EHLO " + std::string(c.server) + "\r\n") << c.reason;
        EXPECT_NE(sent.find("QUIT\r\n"), std::string::npos) << c.reason;
    }
}

TEST_F(StubEmail, FailuresShowTheirErrorThenTheRunsMessage) {
    struct failure_case {
        const char* reason;
        std::uint16_t mode, timing;
        // The account always names plain_server; the address typed into the dialog is the one
        // used.
        std::string server;   // typed into the dialog's server field
        std::string sender;   // the account's address
        std::string refused_recipient;  // "": all accepted
        std::string error;    // the error box's text
        std::string message;  // the run's message after it
        bool extracts;
        DWORD status;  // a failed requirement is a failed run
        // A case that gives no subject gets "" here through the member initializer, and keeps
        // creator_email's subject.
        std::string subject = "";  // "": the usual one
    } cases[] = {
        {"a refused recipient, required before: nothing extracted", settings::email_required,
         settings::send_before, plain_server, "robin@example.org", "refused@example.com",
         "550 5.1.1 No such user\r\n",
         "The required e-mail notification could not be sent. Expansion cannot proceed.", false, sea_failed},
        {"a refused sender, requested after", settings::email_requested, settings::send_after, plain_server,
         "refused@example.org", "", "553 5.7.1 Sender refused\r\n", "E-mail notification could not be sent.", true,
         sea_done},
        {"an unknown server name, requested before", settings::email_requested, settings::send_before,
         "no-such-host.invalid", "robin@example.org", "",
         "Could not find the server named \"no-such-host.invalid\"",
         "E-mail notification could not be sent. Proceeding with expansion.", true, sea_done},
        {"a refused connection, required after", settings::email_required, settings::send_after, closed_server,
         "robin@example.org", "", "Could not make an SMTP connection with server named \"127.0.0.4\"",
         "E-mail notification could not be sent.", true, sea_failed},
        // The server reads the whole message, then refuses it: its answer
        // after the end of data decides, not QUIT's.
        {"the message refused after its data, required before: nothing extracted", settings::email_required,
         settings::send_before, plain_server, "bounce@example.org", "", "554 5.7.1 Message refused\r\n",
         "The required e-mail notification could not be sent. Expansion cannot proceed.", false, sea_failed},
        {"the message refused after its data, requested before: extracted all the same", settings::email_requested,
         settings::send_before, plain_server, "bounce@example.org", "", "554 5.7.1 Message refused\r\n",
         "E-mail notification could not be sent. Proceeding with expansion.", true, sea_done},
        {"a subject that would end the data and add a recipient, required before", settings::email_required,
         settings::send_before, plain_server, "robin@example.org", "",
         "The e-mail notification was not sent: there is a line break or a NUL character in the subject.",
         "The required e-mail notification could not be sent. Expansion cannot proceed.", false, sea_failed,
         "Hi\r\n.\r\nRCPT TO:<x>"},
        {"the same subject, requested after", settings::email_requested, settings::send_after, plain_server,
         "robin@example.org", "",
         "The e-mail notification was not sent: there is a line break or a NUL character in the subject.",
         "E-mail notification could not be sent.", true, sea_done, "Hi\r\n.\r\nRCPT TO:<x>"},
    };
    for (const auto& c : cases) {
        set_accounts({{"Accounts\\00000001", plain_server, "Robin Reader", c.sender}});
        settings::email_settings email = creator_email(c.mode, c.timing);
        if (!c.refused_recipient.empty())
            email.recipients[1].address = c.refused_recipient;
        if (!c.subject.empty())
            email.subject = c.subject;
        const email_sea sea = write_email_sea("failing", email);
        guidriver::process run(command_for(sea.path));
        HWND dialog = wait_email_dialog(run.id(), c.mode == settings::email_required ? "E-Mail Notification Required"
                                                                                     : "E-Mail Notification Requested");
        ASSERT_TRUE(dialog) << c.reason;
        // The typed server replaces the account's one before OK is clicked.
        guidriver::set_control_text(dialog, IDC_EMAIL_SERVER, c.server);
        ASSERT_TRUE(guidriver::click(dialog, IDOK));
        EXPECT_EQ(next_message(run), std::string(error_box_caption) + "|" + c.error) << c.reason;
        EXPECT_EQ(next_message(run), "Stub test|" + c.message) << c.reason;
        EXPECT_TRUE(ended_with(run, c.status)) << c.reason;
        EXPECT_EQ(extracted(sea), c.extracts) << c.reason;
        if (!c.refused_recipient.empty()) {
            const std::string sent = conversation(plain_server);
            // Lee's RCPT would come right after the refused one, so its absence shows the stub
            // stopped at the refusal.
            EXPECT_EQ(sent.find("RCPT TO:<lee@example.com>"), std::string::npos) << "no recipient after a refusal";
            EXPECT_EQ(sent.find("DATA"), std::string::npos) << c.reason;
        }
        // A sender that starts with "bounce" is the one whose message the peer refuses after
        // reading the data.
        if (c.sender.rfind("bounce", 0) == 0) {
            const std::string sent = conversation(plain_server);
            EXPECT_NE(sent.find("\r\n.\r\n"), std::string::npos) << c.reason << ": the data went out";
            // The refusal after the data means no .mail file is written.
            EXPECT_FALSE(exists(mail_path(plain_server))) << c.reason << ": the server kept nothing";
        }
        if (!c.subject.empty()) {
            // A subject holding CR, LF or NUL is refused before any connection is made, so the
            // server has no log at all.
            EXPECT_FALSE(exists(log_path(plain_server))) << c.reason << ": not a byte on the wire";
        }
    }
}

// Real servers wait for their greeting to be heard out and may cut their
// replies into any pieces: the stub waits for the greeting, and reads each
// reply to its last line, however its bytes arrive.
TEST_F(StubEmail, ServersThatGreetLateOrReplyInSingleBytes) {
    struct server_case {
        const char* reason;
        const char* server;
        std::string refused_recipient;  // "": all accepted
        std::string error;              // "": sent without a message
    } cases[] = {
        {"a greeting after 2 s", slow_server, "", ""},
        {"every reply byte by byte", bytes_server, "", ""},
        {"a refusal byte by byte", bytes_server, "refused@example.com", "550 5.1.1 No such user\r\n"},
    };
    for (const auto& c : cases) {
        set_accounts({{"Accounts\\00000001", c.server, "Robin Reader", "robin@example.org"}});
        settings::email_settings email = creator_email(settings::email_required, settings::send_before);
        if (!c.refused_recipient.empty())
            email.recipients[1].address = c.refused_recipient;
        const email_sea sea = write_email_sea("servers", email);
        guidriver::process run(command_for(sea.path));
        HWND dialog = wait_email_dialog(run.id(), "E-Mail Notification Required");
        ASSERT_TRUE(dialog) << c.reason;
        ASSERT_TRUE(guidriver::click(dialog, IDOK));
        if (c.error.empty()) {
            ASSERT_TRUE(ended_without_message(run)) << c.reason << describe_windows(run.id());
            EXPECT_TRUE(extracted(sea)) << c.reason;
            const std::string sent = conversation(c.server);
            // The stub waits out the 2 s greeting before its EHLO, or the slow server would cut it
            // off.
            EXPECT_EQ(sent.substr(0, 16), "EHLO " + std::string(c.server) + "\r\n") << c.reason;
            const std::string mail = read_file(mail_path(c.server));
            // The kept mail begins with the sender and the first recipient, as the peer records
            // them.
            const std::string head = "sender: robin@example.org\r\nrecipient: pat@example.com\r\n";
            EXPECT_EQ(mail.substr(0, head.size()), head) << c.reason << ": the server took the message";
            // The stuffed ".." came back as a single "." in the kept mail, so the server read the
            // data as it was meant.
            EXPECT_NE(mail.find("\r\n.\r\nA ^caret stays."), std::string::npos) << c.reason;
        } else {
            expect_required_failure(run, sea, c.error, c.reason);
            EXPECT_EQ(conversation(c.server).find("DATA"), std::string::npos) << c.reason;
        }
    }
}

TEST_F(StubEmail, SkipAndCancel) {
    // Requested and skipped: no e-mail, no message, the files come.
    email_sea sea = write_email_sea("skip", creator_email(settings::email_requested, settings::send_after));
    guidriver::process skipped(command_for(sea.path));
    HWND dialog = wait_email_dialog(skipped.id());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(guidriver::click(dialog, IDCANCEL));
    ASSERT_TRUE(ended_without_message(skipped));
    EXPECT_TRUE(extracted(sea));
    // No log means no connection: write_email_sea removed any log before this run.
    EXPECT_FALSE(exists(log_path(plain_server))) << "no connection was made";

    // Required and cancelled: the run stops there.
    sea = write_email_sea("cancel", creator_email(settings::email_required, settings::send_before));
    guidriver::process cancelled(command_for(sea.path));
    dialog = wait_email_dialog(cancelled.id(), "E-Mail Notification Required");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(guidriver::click(dialog, IDCANCEL));
    ASSERT_TRUE(ended_with(cancelled, sea_cancelled));
    // Nothing at all is in out, not only an incomplete tree.
    EXPECT_TRUE(guidriver::matching(sea.out).empty()) << "nothing extracted";
    EXPECT_FALSE(exists(log_path(plain_server)));
}

TEST_F(StubEmail, TheAccountsOnOffer) {
    struct accounts_case {
        const char* reason;
        std::vector<account> accounts;
        std::vector<std::string> rows;
        std::string server;  // shown first
    } cases[] = {
        {"none: one empty row", {}, {""}, ""},
        {"one without a display name is not offered",
         {{"Accounts\\00000001", plain_server, "", "nameless@example.org"}}, {""}, ""},
        {"two, at any depth, in the registry's order",
         {{"Accounts\\00000001", plain_server, "Robin", "robin@example.org"},
          {"Accounts\\00000002\\Deeper", auth_server, "Sam", "sam@example.org"}},
         {"robin@example.org", "sam@example.org"}, plain_server},
    };
    for (const auto& c : cases) {
        set_accounts(c.accounts);
        const email_sea sea = write_email_sea("accounts", creator_email(settings::email_requested,
                                                                        settings::send_after));
        guidriver::process run(command_for(sea.path));
        HWND dialog = wait_email_dialog(run.id());
        ASSERT_TRUE(dialog) << c.reason;
        EXPECT_EQ(combo_rows(dialog), c.rows) << c.reason;
        EXPECT_EQ(guidriver::control_text(dialog, IDC_EMAIL_SERVER), c.server) << c.reason;
        // Only the two-account case has two rows.
        if (c.rows.size() == 2) {
            // The second account's server replaces the first's and the login is emptied.
            guidriver::set_control_text(dialog, IDC_EMAIL_LOGIN_ID, "typed");
            // Choosing the second row fills in that account's server and empties the login id.
            ASSERT_TRUE(guidriver::select_row(dialog, IDC_EMAIL_ACCOUNT, 1));
            EXPECT_TRUE(guidriver::wait_until(
                [&] { return guidriver::control_text(dialog, IDC_EMAIL_SERVER) == auth_server; }));
            EXPECT_EQ(guidriver::control_text(dialog, IDC_EMAIL_LOGIN_ID), "");
            ASSERT_TRUE(guidriver::click(dialog, IDOK));
            ASSERT_TRUE(ended_without_message(run)) << c.reason;
            // Sam's account is on auth_server. With the login id empty no AUTH is sent, so MAIL
            // FROM follows EHLO.
            const std::string start = "EHLO 127.0.0.1\r\nMAIL FROM:<sam@example.org>\r\n";
            EXPECT_EQ(conversation(auth_server).substr(0, start.size()), start) << "sent from the chosen account";
        } else {
            // Requested after extraction: the files come, the two boxes follow, and the run still
            // ends with 0.
            ASSERT_TRUE(guidriver::click(dialog, IDOK));
            // An empty server name cannot be resolved.
            EXPECT_EQ(next_message(run), std::string(error_box_caption) + "|Could not find the server named \"\"")
                << c.reason;
            EXPECT_EQ(next_message(run), "Stub test|E-mail notification could not be sent.") << c.reason;
            EXPECT_TRUE(ended_with_0(run));
        }
    }
}

// A server that takes the connection and never greets: the SEA tells the
// recipient and goes on. This server hangs up after a second; the minute a
// SEA waits for one that never does is pinned on the host
// (tests/stub/smtp_test.cpp), and Winsock's keeping of a receive limit is
// shown in process (tests/stub/win32/smtp_limit_test.cpp).
TEST_F(StubEmail, AServerThatNeverAnswersIsGivenUpOn) {
    set_accounts({{"Accounts\\00000001", silent_server, "Robin Reader", "robin@example.org"}});
    const email_sea sea = write_email_sea("silent", creator_email(settings::email_requested, settings::send_before));
    guidriver::process run(command_for(sea.path));
    HWND dialog = wait_email_dialog(run.id());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(guidriver::click(dialog, IDOK));
    EXPECT_EQ(next_message(run), std::string(error_box_caption) + "|No answer from the server named \"127.0.0.3\"");
    EXPECT_EQ(next_message(run), "Stub test|E-mail notification could not be sent. Proceeding with expansion.");
    EXPECT_TRUE(ended_with_0(run));
    EXPECT_TRUE(extracted(sea));
    // The stub says nothing until the server greets, so the silent server's log stays empty.
    EXPECT_EQ(read_file(log_path(silent_server)), "") << "nothing is said before the greeting";
}

// The whole road: the builder makes the SEA from a profile without a
// window, and the SEA sends its e-mail in each of the four modes.
TEST_F(StubEmail, ASeaFromTheBuilderSendsInEveryMode) {
    // The builder looks up profiles in this folder by name: -profile "Email Built" reads "Email
    // Built.txt".
    const std::string profiles = tolvex_test::profile_folder();
    struct mode_case {
        const char* request;
        const char* timing;
        const char* caption;
    } cases[] = {
        {"requested", "before", "E-Mail Notification Requested"},
        {"requested", "after", "E-Mail Notification Requested"},
        {"required", "before", "E-Mail Notification Required"},
        {"required", "after", "E-Mail Notification Required"},
    };
    for (const auto& c : cases) {
        const std::string mode = std::string(c.request) + " " + c.timing;
        const std::string folder = work_folder("built");
        const std::string archive = folder + "\\Built.zip";
        ASSERT_TRUE(CopyFileA(fixture("python_three.zip").c_str(), archive.c_str(), FALSE));
        // One profile line per string, joined below with CRLF. The request and the timing come
        // from the case.
        const std::vector<std::string> lines = {
            "Tolvex Profile, 1.0.0", "PANEL_ID=prop", "SEA_TARGET=Place created SEA in same folder as archive",
            "REPLACE_EXISTING_SEA=CHECKED", "DIALOG_TITLE=Stub test", "EXPANSION_PATH=" + folder + "\\out",
            "ALLOW_RECIPIENT_TO_SET_PATH=UNCHECKED", "CREATE_PATH_IF_REQUIRED=CHECKED", "PANEL_END",
            "PANEL_ID=emal", "INCLUDE_EMAIL=CHECKED", std::string("EMAIL_REQUEST_REQUIRED=") + c.request,
            std::string("EMAIL_BEFORE_AFTER=") + c.timing, "EMAIL_TO=<0><Pat Smith><pat@example.com>",
            "EMAIL_SUBJECT=Built", "EMAIL_MSG_START", "Expanded ^E.", "EMAIL_MSG_END", "EMAIL_CC_RECIPIENT=UNCHECKED",
            "PANEL_END"};
        std::string profile;
        for (const std::string& line : lines)
            profile += line + "\r\n";
        write_file(profiles + "\\Email Built.txt", profile);

        // The builder runs without a window (-quiet) and is given up to 60 s.
        guidriver::process build("\"" + guidriver::windows_path(TOLVEX_EXE) + "\" \"" + archive +
                                 "\" -quiet -profile \"Email Built\"");
        ASSERT_EQ(build.wait_exit(60000), 0u) << mode;
        ASSERT_TRUE(exists(folder + "\\Built.exe")) << mode << ": the builder made the SEA";

        // Needed here because this SEA is not made through write_email_sea, which clears the logs
        // itself.
        forget_conversations();
        guidriver::process run(command_for(folder + "\\Built.exe"));
        HWND dialog = wait_email_dialog(run.id(), c.caption);
        ASSERT_TRUE(dialog) << mode << " " << describe_windows(run.id());
        ASSERT_TRUE(guidriver::click(dialog, IDOK));
        ASSERT_TRUE(ended_without_message(run)) << mode;
        EXPECT_TRUE(tree_difference(fixture("three"), folder + "\\out").empty()) << mode;
        const std::string sent = conversation(plain_server);
        EXPECT_NE(sent.find("RCPT TO:<pat@example.com>\r\nDATA\r\n"), std::string::npos) << mode << sent;
        // ^E gives "BUILT", from the SEA's name. The blank line before it ends the headers.
        EXPECT_NE(sent.find("\r\n\r\nExpanded \"BUILT\".\r\n.\r\nQUIT\r\n"), std::string::npos) << mode << sent;
    }
}

// The account's port and security, from the registry or typed into the
// dialog: STARTTLS on 587, TLS from the first byte on 465, the certificate
// checked against the trusted roots and the server's name, and nothing of
// the login or the message in the clear (the servers record the wire).
TEST_F(StubEmail, SecureConnections) {
    // trust_test_authority makes the test authority a trusted root. The cases rely on it to tell
    // trusted certificates from untrusted ones.
    ASSERT_TRUE(trust_test_authority());
    // Inside TLS, EHLO is sent again and the login goes as one AUTH PLAIN line, before MAIL FROM.
    const std::string login_inside = "EHLO localhost\r\nAUTH PLAIN AHUeUzrzFHOfF4GixM==\r\nMAIL FROM:<robin@example.org>\r\n";
    struct tls_case {
        const char* reason;
        int port;            // the account's, in the registry
        bool secure;
        int typed_port;      // typed into the dialog; 0: left as shown
        std::string error;   // "": sent without a message
        std::string wire;    // what the wire log begins with
        std::string inside;  // what the server read inside TLS begins with
    } cases[] = {
        {"587 with security: STARTTLS, EHLO again, the login inside", 587, true, 0, "",
         "EHLO localhost\r\nSTARTTLS\r\n", login_inside},
        {"465 and security typed into the dialog: TLS from the first byte", 25, false, 465, "", "", login_inside},
        {"a certificate for another name", 2587, true, 0,
         "The server's certificate could not be verified: it was issued for another server name.",
         "EHLO localhost\r\nSTARTTLS\r\n", ""},
        {"a certificate no trusted authority issued, for an account that asks for nothing", 2588, false, 0,
         "The server's certificate could not be verified: no authority that this computer trusts issued it.",
         "EHLO localhost\r\nSTARTTLS\r\n", ""},
        {"a login offered only in the clear", 2589, true, 0,
         "The server named \"localhost\" offers no secure connection, which this account requires. Nothing was sent.",
         "EHLO localhost\r\n", ""},
        {"a certificate for the right name from an authority nobody trusts, sent without it (a partial chain)",
         2590, false, 0,
         "The server's certificate could not be verified: no authority that this computer trusts issued it.",
         "EHLO localhost\r\nSTARTTLS\r\n", ""},
        {"a server that speaks only TLS 1.0 and 1.1", 2591, true, 0, "Could not make a secure connection with server named \"localhost\" (error 0x80090304).",
         "EHLO localhost\r\nSTARTTLS\r\n", ""},
        {"a certificate its authority has revoked", 2592, true, 0,
         "The server's certificate could not be verified: its authority has revoked it.",
         "EHLO localhost\r\nSTARTTLS\r\n", ""},
        {"a revocation list that cannot be fetched does not stop the message", 2593, true, 0, "",
         "EHLO localhost\r\nSTARTTLS\r\n", login_inside},
        {"a server that asks for a client certificate it does not require: the handshake goes on without one",
         2596, true, 0, "", "EHLO localhost\r\nSTARTTLS\r\n", login_inside},
        {"a server that hangs up as the handshake begins: the network's failure, not a TLS error code", 2597, true,
         0, "No answer from the server named \"localhost\"", "EHLO localhost\r\nSTARTTLS\r\n", ""},
    };
    for (const auto& c : cases) {
        set_accounts({{"Accounts\\00000001", tls_server, "Robin Reader", "robin@example.org", c.port, c.secure}});
        // The files are named by the port actually used: the typed one when there is one,
        // otherwise the registry's.
        const int port = c.typed_port ? c.typed_port : c.port;
        for (const char* kind : {".log", ".inside.log", ".mail"})
            DeleteFileA(port_file(port, kind).c_str());
        // Forgotten before every case, so the revoked certificate on port 2592 is checked afresh.
        forget_revocation_checks();
        const email_sea sea = write_email_sea("tls", creator_email(settings::email_required, settings::send_before));
        guidriver::process run(command_for(sea.path));
        HWND dialog = wait_email_dialog(run.id(), "E-Mail Notification Required");
        ASSERT_TRUE(dialog) << c.reason;
        // Before anything is typed, the dialog shows the registry's port and its secure setting.
        EXPECT_EQ(guidriver::control_text(dialog, IDC_EMAIL_PORT), std::to_string(c.port)) << c.reason;
        EXPECT_EQ(guidriver::checked(dialog, IDC_EMAIL_SECURE), c.secure) << c.reason;
        if (c.typed_port) {
            // Port 465 with security checked means TLS from the first byte. So in that case
            // nothing crosses the wire in the clear, and the expected wire log is "".
            guidriver::set_control_text(dialog, IDC_EMAIL_PORT, std::to_string(c.typed_port));
            ASSERT_TRUE(guidriver::set_check(dialog, IDC_EMAIL_SECURE, true)) << c.reason;
        }
        guidriver::set_control_text(dialog, IDC_EMAIL_LOGIN_ID, "robin");
        guidriver::set_control_text(dialog, IDC_EMAIL_PASSWORD, "secret");
        ASSERT_TRUE(guidriver::click(dialog, IDOK));
        std::string inside;
        if (c.error.empty()) {
            // Adding next_message to the failure text shows any box that appeared when none should
            // have.
            ASSERT_TRUE(ended_without_message(run)) << c.reason << next_message(run);
            EXPECT_TRUE(extracted(sea)) << c.reason;
            // Rereads the inside log until QUIT shows up, within guidriver's default timeout.
            guidriver::wait_until([&] { return (inside = read_file(port_file(port, ".inside.log"))).find("QUIT") !=
                                               std::string::npos; });
            EXPECT_EQ(read_file(port_file(port, ".mail")).substr(0, 26), "sender: robin@example.org\r") << c.reason;
        } else {
            expect_required_failure(run, sea, c.error, c.reason);
            inside = read_file(port_file(port, ".inside.log"));
        }
        // For cases with no expected inside text, the empty prefix always matches.
        EXPECT_EQ(inside.substr(0, c.inside.size()), c.inside) << c.reason;
        const std::string wire = read_file(port_file(port, ".log"));
        EXPECT_EQ(wire.substr(0, c.wire.size()), c.wire) << c.reason;
        // Neither the login (in AUTH LOGIN's base64, in AUTH PLAIN's, or plain) nor the message's
        // MAIL command may show up in the clear.
        for (const char* secret : {"AUTH", "cm9iaW4", "c2VjcmV0", "AHUeUzrzFHOfF4GixM", "MAIL", "robin", "secret"})
            EXPECT_EQ(wire.find(secret), std::string::npos) << c.reason << ": " << secret << " on the wire";
    }
}

// A system that has neither TLS 1.2 nor TLS 1.3 (here both turned off in
// the prefix's Secure Channel settings) says so, and sends nothing.
TEST_F(StubEmail, ASystemWithoutTls12Or13SaysSo) {
    ASSERT_TRUE(trust_test_authority());
    const std::string protocols = "\"HKLM\\SYSTEM\\CurrentControlSet\\Control\\SecurityProviders\\SCHANNEL\\Protocols";
    // Turns off the client side of TLS 1.2 and TLS 1.3 in the prefix's Secure Channel settings.
    for (const char* version : {"TLS 1.2", "TLS 1.3"})
        run_reg("add " + protocols + "\\" + version + "\\Client\" /v Enabled /t REG_DWORD /d 0 /f");
    set_accounts({{"Accounts\\00000001", tls_server, "Robin Reader", "robin@example.org", 587, 1}});
    for (const char* kind : {".log", ".inside.log", ".mail"})
        DeleteFileA(port_file(587, kind).c_str());
    const email_sea sea = write_email_sea("old system", creator_email(settings::email_required, settings::send_before));
    guidriver::process run(command_for(sea.path));
    HWND dialog = wait_email_dialog(run.id(), "E-Mail Notification Required");
    // Deliberately not asserted, so the settings are put back below even if the dialog never
    // appears. The ASSERT on dialog comes after that.
    if (dialog && guidriver::click(dialog, IDOK))
        expect_required_failure(run, sea,
                                "This computer cannot make a secure connection: it has neither TLS 1.2 nor TLS 1.3.",
                                "no TLS 1.2 or 1.3");
    // Deleting the version keys restores the prefix's own defaults for later tests.
    for (const char* version : {"TLS 1.2", "TLS 1.3"})
        run_reg("delete " + protocols + "\\" + version + "\" /f");
    ASSERT_TRUE(dialog) << describe_windows(run.id());
    // The 587 logs were deleted before the run. An empty inside log shows no TLS session ever
    // began, and the wire log must hold no AUTH.
    EXPECT_EQ(read_file(port_file(587, ".inside.log")), "") << "not a byte inside TLS";
    EXPECT_EQ(read_file(port_file(587, ".log")).find("AUTH"), std::string::npos);
}

}  // namespace
