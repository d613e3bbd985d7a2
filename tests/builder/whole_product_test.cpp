// The whole product once, as its two people meet it. A creator drives the
// real tolvex.exe through every panel (General, SEA Icon, Notification
// Dialog, E-Mail Notification, Post-Extraction Processing) and presses
// Create; a recipient, whose mail account is in the Wine registry, runs the
// SEA it made: the notice, the e-mail dialog, the extraction, the message
// arriving at a real SMTP server on loopback (tests/support/smtp_peer.py)
// and the post-extraction command running in the destination folder. The
// archive is one Info-ZIP made at test time (tests/fixtures).
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <cctype>

#include "builder/resources/resource.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

// Controls, per panel.
// General, SEA Icon
constexpr int kTitle = IDC_DIALOG_TITLE, kCreatePath = IDC_CREATE_PATH, kPredefined = IDC_PREDEFINED_FIRST;
// Notification Dialog
constexpr int kNoticeOn = IDC_NOTIFY_INCLUDE, kNoticeMessage = IDC_NOTIFY_MESSAGE, kNoticeTitle = IDC_NOTIFY_TITLE,
              kFaces = IDC_NOTIFY_FACE, kProceed = IDC_NOTIFY_PROCEED;
// E-Mail Notification
constexpr int kEmailOn = IDC_EMAIL_INCLUDE, kRequest = IDC_EMAIL_REQUEST, kTiming = IDC_EMAIL_TIMING,
              kGrid = IDC_EMAIL_RECIPIENTS, kSubject = IDC_EMAIL_SUBJECT, kEmailMessage = IDC_EMAIL_MESSAGE;
// Post-Extraction Processing
constexpr int kPostOn = IDC_POST_INCLUDE, kOperation = IDC_POST_OPERATION, kCommand = IDC_POST_TEXT;
constexpr int kSend = IDOK, kServerField = 1024;                   // the SEA's e-mail dialog

constexpr const char* kServer = "127.0.0.2";  // the peer's server without login
constexpr const char* kAccountsKey = "Software\\Microsoft\\Internet Account Manager";
constexpr const char* kSeaTitle = "Product Tour";
constexpr const char* kNoticeCaption = "Before you unpack";
constexpr const char* kNoticeText = "Welcome to the product tour.";
constexpr const char* kMarker = "post marker.txt";

// The recipient's one mail account, as a mail program leaves it; removed
// again with the object.
class mail_account {
public:
    mail_account(const std::string& server, const std::string& name, const std::string& address) {
        SHDeleteKeyA(HKEY_CURRENT_USER, kAccountsKey);
        HKEY key = nullptr;
        const std::string path = std::string(kAccountsKey) + "\\Accounts\\00000001";
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        const std::pair<const char*, const std::string&> values[] = {
            {"SMTP Server", server}, {"SMTP Display Name", name}, {"SMTP Email Address", address}};
        for (const auto& [value, data] : values)
            RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), DWORD(data.size() + 1));
        RegCloseKey(key);
    }
    ~mail_account() { SHDeleteKeyA(HKEY_CURRENT_USER, kAccountsKey); }
    mail_account(const mail_account&) = delete;
    mail_account& operator=(const mail_account&) = delete;
};

// What the peer's server accepted from one client: its envelope and the
// message as the server took it in (tests/support/smtp_peer.py).
std::string received_path(const std::string& server) {
    return windows_path(std::string(SMTP_PEER_LOG) + "/" + server + ".mail");
}

// Waits for the run to end; true when it ended with 0 and none of its
// message boxes (errors, e-mail failures: captioned as below) showed.
bool ended_without_message(guidriver::process& run) {
    bool seen = false;
    const bool ended = guidriver::wait_until(
        [&] {
            for (HWND window : guidriver::top_windows(run.id())) {
                const std::string caption = guidriver::text(window);
                if (guidriver::control(window, 0xFFFF) &&
                    (caption == main_caption || caption == kSeaTitle || caption == "E-Mail Notification Error"))
                    seen = true;
            }
            return !run.running();
        },
        60000);
    return ended && !seen && run.wait_exit(0) == 0u;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string without_line_end(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\\'))
        text.pop_back();
    return text;
}

TEST(WholeProduct, EveryPanelSetInTheBuilderReachesTheRecipient) {
    const std::string folder = work_folder("whole product");
    const std::string archive = folder + "\\" + kSeaTitle + ".zip";
    const std::string sea = folder + "\\" + kSeaTitle + ".exe";
    const std::string out = folder + "\\Unpacked";
    ASSERT_TRUE(CopyFileA(fixture("infozip_sample.zip").c_str(), archive.c_str(), FALSE));
    const mail_account account(kServer, "Robin Reader", "robin@example.org");
    DeleteFileA(received_path(kServer).c_str());

    // ---- The creator ------------------------------------------------------
    builder b;
    ASSERT_TRUE(b.started());
    // General: the archive, the SEA beside it, the title, an expansion path
    // made when missing, not asked of the recipient.
    ASSERT_TRUE(b.aim_beside(archive, out));
    guidriver::set_control_text(b.general(), kTitle, kSeaTitle);
    ASSERT_TRUE(guidriver::set_check(b.general(), kCreatePath, true));

    // SEA Icon: the second predefined icon.
    HWND icon = b.panel(settings::tag_icon);
    ASSERT_TRUE(icon);
    click_well(icon, kPredefined + 1);

    // Notification Dialog: a message, a title and a proceed label of our own.
    HWND notice = b.panel(settings::tag_ndlg);
    ASSERT_TRUE(notice);
    ASSERT_TRUE(guidriver::set_check(notice, kNoticeOn, true));
    guidriver::set_text(guidriver::control(notice, kNoticeMessage), kNoticeText);
    guidriver::set_control_text(notice, kNoticeTitle, kNoticeCaption);
    guidriver::set_control_text(notice, kProceed, "I agree");

    // E-Mail Notification: required, before extraction, one recipient.
    HWND email = b.panel(settings::tag_emal);
    ASSERT_TRUE(email);
    ASSERT_TRUE(guidriver::set_check(email, kEmailOn, true));
    ASSERT_TRUE(guidriver::select_row(email, kRequest, 1));
    ASSERT_TRUE(guidriver::select_row(email, kTiming, 0));
    const grid_windows grid = grid_of(email);
    ASSERT_TRUE(grid.name && grid.address && !grid.types.empty());
    ASSERT_TRUE(guidriver::wait_until([&] { return IsWindowEnabled(grid.name) != FALSE; }));
    enter_row(grid, 0, 0, "Pat Smith", "pat@example.com");
    guidriver::set_control_text(email, kSubject, "Product tour unpacked");
    guidriver::set_control_text(email, kEmailMessage, "^E was expanded.\r\nRegards");

    // Post-Extraction Processing: a command whose output lands in the
    // folder it runs in.
    HWND post = b.panel(settings::tag_post);
    ASSERT_TRUE(post);
    ASSERT_TRUE(guidriver::set_check(post, kPostOn, true));
    ASSERT_TRUE(guidriver::select_row(post, kOperation, 1));
    guidriver::set_control_text(post, kCommand, std::string("cd > \"") + kMarker + "\"");

    b.click_create();
    const box created = answer_box(b.pid(), 60000);
    ASSERT_EQ(created.caption, created_caption) << created.text;
    EXPECT_EQ(created.text, sea);
    ASSERT_TRUE(exists(sea));
    const std::string chosen = icon_image(tolvex_exe(), 129);
    ASSERT_FALSE(chosen.empty());
    ASSERT_NE(icon_image(windows_path(ZIP_STUB), 137), chosen) << "the stub's own icon is another";
    EXPECT_EQ(icon_image(sea, 137), chosen) << "the SEA carries the chosen icon";

    // ---- The recipient ----------------------------------------------------
    guidriver::process run(quoted(sea));
    HWND shown = guidriver::wait_window(run.id(), kNoticeCaption, "#32770");
    ASSERT_TRUE(shown) << "the notice first";
    EXPECT_EQ(guidriver::control_text(shown, IDOK), "I agree");
    bool message_shown = false;
    for (HWND child : guidriver::children(shown))
        message_shown |= guidriver::text(child).rfind(kNoticeText, 0) == 0;
    EXPECT_TRUE(message_shown);
    EXPECT_TRUE(matching(out).empty()) << "the folder is made, but nothing extracted before the recipient proceeds";
    ASSERT_TRUE(guidriver::click(shown, IDOK));

    HWND asked = guidriver::wait_window_if(
        [](HWND w) { return guidriver::text(w) == "E-Mail Notification Required" && guidriver::control(w, 1028); },
        run.id());
    ASSERT_TRUE(asked) << "the e-mail dialog after the notice";
    EXPECT_EQ(guidriver::control_text(asked, kServerField), kServer) << "the account's server";
    ASSERT_TRUE(guidriver::click(asked, kSend));
    ASSERT_TRUE(guidriver::wait_gone(asked));
    ASSERT_TRUE(ended_without_message(run));

    EXPECT_EQ(tree_difference(fixture("sample"), out), "") << "every file extracted";

    // The server took the message in, from the recipient's account to the
    // creator's recipient, ^E expanded to the SEA's name.
    std::string received;
    EXPECT_TRUE(guidriver::wait_until([&] { return !(received = read_file(received_path(kServer))).empty(); }, 10000));
    const std::string envelope = "sender: robin@example.org\r\nrecipient: pat@example.com\r\n\r\n";
    EXPECT_EQ(received.substr(0, envelope.size()), envelope) << received;
    const std::string message = "From: Robin Reader <robin@example.org>\r\n"
                                "To: Pat Smith <pat@example.com>\r\n"
                                "Subject: Product tour unpacked\r\n"
                                "\r\n\"" +
                                upper(kSeaTitle) + "\" was expanded.\r\nRegards";
    EXPECT_EQ(received.substr(envelope.size(), message.size()), message) << received;

    // The post command ran in the destination folder (its batch file is not
    // awaited by the SEA).
    const std::string marker = out + "\\" + kMarker;
    std::string current;
    EXPECT_TRUE(guidriver::wait_until([&] { return !(current = without_line_end(read_file(marker))).empty(); }))
        << "the post command's marker";
    EXPECT_EQ(upper(current), upper(out)) << "the command's current folder";
}

}  // namespace
