// The stub's SMTP conversation against a scripted peer: what is sent, in
// which pieces, and how each kind of reply steers the conversation. The
// same conversation meets a real server under Wine (win32/email_test.cpp).
#include "stub/app/smtp.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace wendlock::self;
using smtp::outcome;

// A server that answers each command with the next scripted reply, given as
// the pieces it arrives in. A reply {} never comes (the first piece times
// out); a reply {closed} ends the connection.
const std::string closed = "<closed>";

class scripted_peer : public smtp::channel {
public:
    explicit scripted_peer(std::deque<std::vector<std::string>> replies,
                           connect_result on_connect = connect_result::connected)
        : replies_(std::move(replies)), on_connect_(on_connect) {}

    connect_result connect(const std::string& server, int port) override {
        server_ = server;
        port_ = port;
        return on_connect_;
    }
    bool send(const char* data, std::size_t size) override {
        sends.emplace_back(data, size);
        sent.append(data, size);
        return true;
    }
    int receive(char* buffer, std::size_t size, int timeout_ms) override {
        if (pieces_.empty()) {
            waits.push_back(timeout_ms);
            if (replies_.empty())
                return -1;
            pieces_.assign(replies_.front().begin(), replies_.front().end());
            replies_.pop_front();
            if (pieces_.empty())
                return -1;
        }
        std::string piece = pieces_.front();
        pieces_.pop_front();
        if (piece == closed)
            return 0;
        std::size_t count = std::min(size, piece.size());
        piece.copy(buffer, count);
        return int(count);
    }
    bool readable(int) override { return !pieces_.empty(); }

    std::string sent;                // everything, in order
    std::vector<std::string> sends;  // one entry per send call
    std::vector<int> waits;          // the time allowed for each reply's first piece
    std::string server_;
    int port_ = 0;

private:
    std::deque<std::vector<std::string>> replies_;
    std::deque<std::string> pieces_;
    connect_result on_connect_;
};

const smtp::timing quick{1234, 0};

smtp::envelope sender() {
    smtp::envelope from;
    from.server = "mail.example";
    from.display_name = "Robin Reader";
    from.address = "robin@example.org";
    from.sea_name = "Photos";
    from.date_time = "Mar 05, 2002 14:07:09";
    return from;
}

settings::email_settings message(std::string text = "Hello") {
    settings::email_settings email;
    email.recipients = {{settings::to, "Pat Smith", "pat@example.com"}, {settings::cc, "", "lee@example.com"}};
    email.subject = "Opened";
    email.message.assign(text.begin(), text.end());
    email.message.push_back(0);
    return email;
}

// Replies for a conversation in which the server accepts everything.
std::deque<std::vector<std::string>> accepting(std::size_t recipients, bool auth = false) {
    std::deque<std::vector<std::string>> replies;
    replies.push_back({"220 mail.example ready\r\n", auth ? "250-mail.example\r\n250 AUTH LOGIN PLAIN\r\n"
                                                          : "250-mail.example\r\n250 HELP\r\n"});
    if (auth) {
        replies.push_back({"334 VXNlcm5hbWU6\r\n"});
        replies.push_back({"334 UGFzc3dvcmQ6\r\n"});
        replies.push_back({"235 Authenticated\r\n"});
    }
    replies.push_back({"250 OK\r\n"});  // MAIL FROM
    for (std::size_t i = 0; i < recipients; ++i)
        replies.push_back({"250 OK\r\n"});
    replies.push_back({"354 Go ahead\r\n"});
    replies.push_back({"250 Queued\r\n221 Bye\r\n"});  // end of data and QUIT
    return replies;
}

TEST(Smtp, SendsTheWholeConversation) {
    scripted_peer peer(accepting(2));
    smtp::conversation talk(peer, quick);
    ASSERT_EQ(talk.send(sender(), message("Opened ^E on ^D.\r\n.\r\nbye ^X")), outcome::sent);
    EXPECT_EQ(peer.server_, "mail.example");
    EXPECT_EQ(peer.port_, 25);
    EXPECT_EQ(peer.sent,
              "EHLO mail.example\r\n"
              "MAIL FROM:<robin@example.org>\r\n"
              "RCPT TO:<pat@example.com>\r\n"
              "RCPT TO:<lee@example.com>\r\n"
              "DATA\r\n"
              "From: Robin Reader <robin@example.org>\r\n"
              "To: Pat Smith <pat@example.com>\r\n"
              "Cc: <lee@example.com>\r\n"
              "Subject: Opened\r\n"
              "\r\n"
              "Opened \"PHOTOS\" on Mar 05, 2002 14:07:09.\r\n..\r\nbye ^X"
              "\r\n.\r\n"
              "QUIT\r\n");
    EXPECT_EQ(talk.reply(), "");
    // Every reply's first piece is awaited for the configured time only.
    EXPECT_EQ(peer.waits, std::vector<int>(6, 1234));
}

TEST(Smtp, MessageTextGoesOutInPiecesOf250Bytes) {
    scripted_peer peer(accepting(2));
    smtp::conversation talk(peer, quick);
    ASSERT_EQ(talk.send(sender(), message(std::string(600, 'x'))), outcome::sent);
    std::vector<std::size_t> body;
    for (const std::string& piece : peer.sends)
        if (piece.find_first_not_of('x') == std::string::npos)
            body.push_back(piece.size());
    EXPECT_EQ(body, (std::vector<std::size_t>{250, 250, 100}));
}

TEST(Smtp, LogsInOnlyWhenOfferedAndBothFieldsAreGiven) {
    struct login_case {
        const char* reason;
        bool offered;
        std::string id, password;
        bool logs_in;
    } cases[] = {
        {"offered, both given", true, "robin", "secret", true},
        {"offered, empty password", true, "robin", "", false},
        {"offered, empty login ID", true, "", "secret", false},
        {"not offered", false, "robin", "secret", false},
    };
    for (const auto& c : cases) {
        auto replies = accepting(2, c.offered && c.logs_in);
        if (c.offered && !c.logs_in)  // the offer, without the login's replies
            replies.front()[1] = "250-mail.example\r\n250 AUTH LOGIN\r\n";
        scripted_peer peer(replies);
        smtp::envelope from = sender();
        from.login_id = c.id;
        from.login_password = c.password;
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(from, message()), outcome::sent) << c.reason;
        EXPECT_EQ(talk.auth_login_offered(), c.offered) << c.reason;
        const std::string login = "AUTH LOGIN\r\ncm9iaW4=\r\nc2VjcmV0\r\n";
        EXPECT_EQ(peer.sent.find(login) != std::string::npos, c.logs_in) << c.reason << "\n" << peer.sent;
        EXPECT_EQ(peer.sent.find("AUTH") != std::string::npos, c.logs_in) << c.reason;
    }
}

TEST(Smtp, ErrorRepliesEndTheConversation) {
    const std::string refusal = "550 5.1.1 No such user\r\n";
    struct refusal_case {
        const char* reason;
        std::deque<std::vector<std::string>> replies;
        bool copy;
        outcome expected;
        std::string reply;     // the error text kept
        std::string last_sent;  // the last command sent
    } cases[] = {
        {"EHLO refused, HELO taken", {{"220 hi\r\n", "502 No EHLO\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"},
          {"250 OK\r\n"}, {"250 OK\r\n"}, {"354 Go\r\n"}, {"250 OK\r\n"}}, false, outcome::sent, "", "QUIT\r\n"},
        {"EHLO and HELO refused", {{"220 hi\r\n", "502 No EHLO\r\n"}, {"501 No HELO\r\n"}}, false,
         outcome::refused, "501 No HELO\r\n", "HELO mail.example\r\n"},
        {"MAIL FROM refused", {{"250 OK\r\n"}, {"553 Sender refused\r\n"}}, false, outcome::refused,
         "553 Sender refused\r\n", "MAIL FROM:<robin@example.org>\r\n"},
        {"first recipient refused: the second is not tried",
         {{"250 OK\r\n"}, {"250 OK\r\n"}, {refusal}}, false, outcome::refused, refusal,
         "RCPT TO:<pat@example.com>\r\n"},
        {"a recipient refused but the copy taken: the message goes out",
         {{"250 OK\r\n"}, {"250 OK\r\n"}, {refusal}, {"250 OK\r\n"}, {"354 Go\r\n"}, {"250 OK\r\n"}}, true,
         outcome::sent, "", "QUIT\r\n"},
        {"the copy refused", {{"250 OK\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"}, {refusal}}, true,
         outcome::refused, refusal, "RCPT TO:<robin@example.org>\r\n"},
        {"DATA refused", {{"250 OK\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"}, {"451 Later\r\n"}},
         false, outcome::refused, "451 Later\r\n", "DATA\r\n"},
        {"a reply of exactly 256 bytes in one piece is not looked at",
         {{"250 OK\r\n"}, {"550 " + std::string(250, 'x') + "\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"},
          {"354 Go\r\n"}, {"250 OK\r\n"}}, false, outcome::sent, "", "QUIT\r\n"},
        {"a 3xx code is no error", {{"250 OK\r\n"}, {"399 Hm\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"},
          {"354 Go\r\n"}, {"250 OK\r\n"}}, false, outcome::sent, "", "QUIT\r\n"},
        {"the code must be followed by a blank", {{"250 OK\r\n"}, {"550-multi\r\n"}, {"250 OK\r\n"},
          {"250 OK\r\n"}, {"354 Go\r\n"}, {"250 OK\r\n"}}, false, outcome::sent, "", "QUIT\r\n"},
        {"a server that never answers", {{}}, false, outcome::no_answer, "", "EHLO mail.example\r\n"},
        {"a server that stops answering", {{"250 OK\r\n"}, {"250 OK\r\n"}, {}}, false, outcome::no_answer, "",
         "RCPT TO:<pat@example.com>\r\n"},
        {"a connection closed before the reply", {{"250 OK\r\n"}, {closed}}, false, outcome::no_answer, "",
         "MAIL FROM:<robin@example.org>\r\n"},
        {"whatever QUIT gets", {{"250 OK\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"}, {"250 OK\r\n"}, {"354 Go\r\n"},
          {"554 Rejected\r\n"}}, false, outcome::sent, "", "QUIT\r\n"},
    };
    for (auto& c : cases) {
        scripted_peer peer(c.replies);
        smtp::envelope from = sender();
        from.copy = c.copy;
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(from, message()), c.expected) << c.reason << "\n" << peer.sent;
        EXPECT_EQ(talk.reply(), c.reply) << c.reason;
        ASSERT_FALSE(peer.sends.empty()) << c.reason;
        EXPECT_EQ(peer.sends.back(), c.last_sent) << c.reason;
    }
}

// The SEA's wait for a silent server is a minute, set here once: the Wine
// test sees it give up on one but cannot time it on a busy machine.
TEST(Smtp, AReplyThatHasNotBegunInAMinuteIsNoAnswer) {
    EXPECT_EQ(smtp::timing{}.first_piece_ms, 60000);
    const std::deque<std::vector<std::string>> silent = {{}};  // a greeting that never comes
    scripted_peer peer(silent);
    smtp::conversation talk(peer);
    EXPECT_EQ(talk.send(sender(), message()), outcome::no_answer);
    ASSERT_FALSE(peer.waits.empty());
    for (int wait : peer.waits)
        EXPECT_EQ(wait, 60000);
}

TEST(Smtp, ConnectionFailuresAreNamed) {
    for (auto [result, expected] : {std::pair{smtp::channel::connect_result::not_found, outcome::not_found},
                                    std::pair{smtp::channel::connect_result::refused, outcome::no_connection}}) {
        scripted_peer peer({}, result);
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(sender(), message()), expected);
        EXPECT_TRUE(peer.sent.empty());
    }
}

TEST(Smtp, HeaderLines) {
    using settings::bcc;
    using settings::cc;
    using settings::to;
    struct header_case {
        const char* reason;
        std::vector<settings::email_recipient> recipients;
        std::string display_name;
        bool copy;
        std::string subject;
        std::string expected;
    } cases[] = {
        {"two named To recipients", {{to, "Pat Smith", "pat@x"}, {to, "Lee", "lee@x"}}, "Robin", false, "Hi",
         "From: Robin <r@x>\r\nTo: Pat Smith <pat@x>, Lee <lee@x>\r\nSubject: Hi\r\n\r\n"},
        {"copy: the sender follows the Cc recipient", {{cc, "Lee", "lee@x"}}, "Robin", true, "",
         "From: Robin <r@x>\r\nCc: Lee <lee@x>, Robin <r@x>\r\n\r\n"},
        {"only Bcc: neither To nor Cc, no subject", {{bcc, "Lee", "lee@x"}, {bcc, "", "kim@x"}}, "", false, "",
         "From:<r@x>\r\n\r\n"},
        {"unnamed entries and a sender without name", {{to, "", "pat@x"}, {to, "", "lee@x"}}, "", true, "S",
         "From:<r@x>\r\nTo: <pat@x>, <lee@x>\r\nCc: <r@x>\r\nSubject: S\r\n\r\n"},
    };
    for (const auto& c : cases) {
        smtp::envelope from;
        from.display_name = c.display_name;
        from.address = "r@x";
        from.copy = c.copy;
        settings::email_settings email;
        email.recipients = c.recipients;
        email.subject = c.subject;
        EXPECT_EQ(smtp::header_lines(from, email), c.expected) << c.reason;
    }
}

TEST(Smtp, MessageTextExpansions) {
    struct body_case {
        const char* reason;
        std::string text;  // without the blob's zero byte
        std::string sea_name, date_time;
        std::string expected;
    } cases[] = {
        {"^E: the SEA name in capitals, quoted", "Got ^E!", "photos-2024 ä", "", "Got \"PHOTOS-2024 ä\"!"},
        {"^D: the date and time", "At ^D", "", "Mar 05, 2002 14:07:09", "At Mar 05, 2002 14:07:09"},
        {"other carets and lower case letters stay", "^e ^d ^X ^^ ^", "s", "d", "^e ^d ^X ^^ ^"},
        {"an empty expansion leaves caret and letter", "^D ^E", "", "", "^D ^E"},
        {"a line of one dot", ".\r\nx\r\n.", "", "", "..\r\nx\r\n.."},
        {"dots elsewhere stay", "a.\r\n b.", "", "", "a.\r\n b."},
        {"the text ends at its first zero byte", std::string("one\0two", 7), "", "", "one"},
    };
    for (const auto& c : cases) {
        smtp::envelope from;
        from.sea_name = c.sea_name;
        from.date_time = c.date_time;
        const settings::blob text(c.text.begin(), c.text.end());
        EXPECT_EQ(smtp::expand_body(text, from), c.expected) << c.reason;
    }
}

TEST(Smtp, Base64) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x80", "//6A"},
    };
    for (const auto& [text, encoded] : vectors)
        EXPECT_EQ(smtp::base64(text), encoded) << text;
}

}  // namespace
