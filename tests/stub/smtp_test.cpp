// The stub's SMTP conversation against a scripted peer: what is sent, in
// which pieces, and how each kind of reply steers the conversation. The
// same conversation meets a real server under Wine (win32/email_test.cpp).
#include "stub/app/smtp.h"
#include "stub/app/tick_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace wendlock::self;
using smtp::outcome;

// A server that answers with the next scripted reply whenever the client
// waits for one, given as the pieces it arrives in. A reply {} never comes
// (the wait times out); a reply {closed} ends the connection. Pieces left
// over from one reply are handed out before the next reply begins.
const std::string closed = "<closed>";

// The public members are what each test inspects after the conversation. receive hands out at most
// size bytes of a piece and puts the remainder back at the front. A piece longer than the client's
// buffer is therefore read over several calls, as a real socket would deliver it.
class scripted_peer : public smtp::channel {
public:
    explicit scripted_peer(std::deque<std::vector<std::string>> replies,
                           connect_result on_connect = connect_result::connected)
        : replies_(std::move(replies)), on_connect_(on_connect) {}

    // Records where the client connects and answers with the result given at construction, so a
    // test can make the connection fail before any reply.
    connect_result connect(const std::string& server, int port) override {
        server_ = server;
        port_ = port;
        return on_connect_;
    }
    // Every send succeeds. Each call is kept on its own in sends, to check how the text was split,
    // and joined in sent, to check the whole conversation.
    bool send(const char* data, std::size_t size, int timeout_ms) override {
        send_limits.push_back(timeout_ms);
        sends.emplace_back(data, size);
        sent.append(data, size);
        return true;
    }
    // A new reply starts only when no piece is left over. Only then are the wait's limit and
    // everything sent so far recorded, so waits and sent_before_reply get one entry per reply
    // begun, not per receive call.
    int receive(char* buffer, std::size_t size, int timeout_ms) override {
        if (pieces_.empty()) {
            waits.push_back(timeout_ms);
            sent_before_reply.push_back(sent);
            // Running out of script counts as a timeout, reported as -1.
            if (replies_.empty())
                return -1;
            pieces_.assign(replies_.front().begin(), replies_.front().end());
            replies_.pop_front();
            // An empty reply {} is used up and also times out, so a later receive would start the
            // following reply.
            if (pieces_.empty())
                return -1;
        }
        std::string piece = pieces_.front();
        pieces_.pop_front();
        // The closed marker returns 0, the usual result of a receive on a connection the peer has
        // closed.
        if (piece == closed)
            return 0;
        std::size_t count = std::min(size, piece.size());
        piece.copy(buffer, count);
        if (count < piece.size())
            pieces_.push_front(piece.substr(count));  // the rest comes with the next receive
        return int(count);
    }
    // No handshake happens here. It marks the spot in sent with "<TLS>" and returns whatever the
    // test put in handshake. Tests can then see exactly what went out before and after TLS began.
    smtp::tls_result start_tls(const std::string& server, int timeout_ms) override {
        tls_server = server;
        handshake_limit = timeout_ms;
        sent += "<TLS>";
        return handshake;
    }

    smtp::tls_result handshake = smtp::tls_result::started;  // what start_tls gives
    std::string tls_server;
    int handshake_limit = 0;         // the time start_tls was given
    std::vector<int> send_limits;    // the time each send was given
    std::string sent;                // everything, in order ("<TLS>" where TLS began)
    std::vector<std::string> sends;  // one entry per send call
    std::vector<int> waits;          // the time left for a reply when its first piece was awaited
    std::vector<std::string> sent_before_reply;  // what the client had sent when each reply began
    std::string server_;
    int port_ = 0;

private:
    std::deque<std::vector<std::string>> replies_;
    std::deque<std::string> pieces_;
    connect_result on_connect_;
};

// Only the first limit is given, the reply limit, as timing{100, 200, 300} below shows; send and
// handshake limits keep their defaults. The odd value lets the first test see that every wait got
// at most this limit.
const smtp::timing quick{1234};

// Port and security are left at their defaults; the first test expects the default port to be 25.
smtp::envelope sender() {
    smtp::envelope from;
    from.server = "mail.example";
    from.display_name = "Robin Reader";
    from.address = "robin@example.org";
    from.sea_name = "Photos";
    from.date_time = "Mar 05, 2002 14:07:09";
    return from;
}

// The text is stored with a zero byte after it, as a stored message blob holds it. expand_body
// stops at the first zero byte, so the terminator never goes out. The two recipients, a named To
// and an unnamed Cc, each get a RCPT TO.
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
    // One reply per command, in the order the client sends them: greeting, EHLO, three for the
    // login (AUTH LOGIN, ID, password) when auth is set, MAIL FROM, one per recipient, DATA's 354,
    // the end of data, and QUIT. With two recipients and no auth that is 8 replies.
    std::deque<std::vector<std::string>> replies;
    replies.push_back({"220 mail.example ready\r\n"});
    replies.push_back({auth ? "250-mail.example\r\n250 AUTH LOGIN PLAIN\r\n" : "250-mail.example\r\n250 HELP\r\n"});
    if (auth) {
        replies.push_back({"334 VXNlcm5hbWU6\r\n"});
        replies.push_back({"334 UGFzc3dvcmQ6\r\n"});
        replies.push_back({"235 Authenticated\r\n"});
    }
    replies.push_back({"250 OK\r\n"});  // MAIL FROM
    // recipients must match the RCPT TO commands the client sends: two for message(), one more
    // when from.copy is set.
    for (std::size_t i = 0; i < recipients; ++i)
        replies.push_back({"250 OK\r\n"});
    replies.push_back({"354 Go ahead\r\n"});
    replies.push_back({"250 Queued\r\n"});  // end of data
    replies.push_back({"221 Bye\r\n"});
    return replies;
}

TEST(Smtp, SendsTheWholeConversation) {
    scripted_peer peer(accepting(2));
    smtp::conversation talk(peer, quick);
    // The text tests expansion and dot doubling at once. ^E becomes the quoted SEA name in
    // capitals, ^D the date, and the line holding only a dot is doubled. ^X stays as typed. The
    // client adds CR LF . CR LF after the text even though the text does not end in a line break.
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
    // After success reply() is empty; it holds only a refusal's text.
    EXPECT_EQ(talk.reply(), "");
    // The greeting before EHLO, and every reply awaited for at most the limit.
    ASSERT_EQ(peer.sent_before_reply.size(), 8u);
    EXPECT_EQ(peer.sent_before_reply[0], "") << "nothing is said before the greeting";
    EXPECT_EQ(peer.sent_before_reply[6].substr(peer.sent_before_reply[6].size() - 5), "\r\n.\r\n")
        << "the end of data has a reply of its own";
    // The lower bound allows for the moments spent before a wait; the upper bound shows no wait is
    // given more than the limit.
    for (int wait : peer.waits)
        EXPECT_TRUE(wait > 1000 && wait <= 1234) << wait;
}

// 600 bytes go out as 250, 250 and 100. The filter keeps only sends made wholly of 'x', which
// leaves out commands and header lines.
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

// AUTH LOGIN is used only when EHLO offers it and both the login ID and the password are
// non-empty; auth_login_offered reports the offer either way.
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
        // The three login replies are scripted only when a login is expected; otherwise they would
        // answer the wrong commands.
        auto replies = accepting(2, c.offered && c.logs_in);
        // Puts the offer into EHLO's reply while the script keeps no login replies. A client that
        // logged in anyway would misread every later reply and fail the send.
        if (c.offered && !c.logs_in)  // the offer, without the login's replies
            replies[1][0] = "250-mail.example\r\n250 AUTH LOGIN\r\n";
        scripted_peer peer(replies);
        smtp::envelope from = sender();
        from.login_id = c.id;
        from.login_password = c.password;
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(from, message()), outcome::sent) << c.reason;
        EXPECT_EQ(talk.auth_login_offered(), c.offered) << c.reason;
        const std::string login = "AUTH LOGIN\r\ncm9iaW4=\r\nc2VjcmV0\r\n";
        // The login is "AUTH LOGIN", then the ID and the password in Base64, each on its own line.
        EXPECT_EQ(peer.sent.find(login) != std::string::npos, c.logs_in) << c.reason << "\n" << peer.sent;
        // No AUTH at all when no login is made, so neither form of login slips through.
        EXPECT_EQ(peer.sent.find("AUTH") != std::string::npos, c.logs_in) << c.reason;
    }
}

TEST(Smtp, ErrorRepliesEndTheConversation) {
    const std::string refusal = "550 5.1.1 No such user\r\n";
    const std::string greeting = "220 hi\r\n";
    const std::string ok = "250 OK\r\n";
    // A first line of over 300 bytes, then the last line, so the refusal is longer than one read.
    const std::string long_refusal = "550-" + std::string(300, 'x') + "\r\n550 Too long\r\n";
    struct refusal_case {
        const char* reason;
        std::deque<std::vector<std::string>> replies;
        bool copy;
        outcome expected;
        std::string reply;     // the error text kept
        std::string last_sent;  // the last command sent; "" nothing at all
    } cases[] = {
        {"a greeting other than 220: nothing is said", {{"554 No service here\r\n"}}, false, outcome::refused,
         "554 No service here\r\n", ""},
        {"EHLO refused, HELO taken", {{greeting}, {"502 No EHLO\r\n"}, {ok}, {ok}, {ok}, {ok}, {"354 Go\r\n"},
          {ok}, {ok}}, false, outcome::sent, "", "QUIT\r\n"},
        {"EHLO and HELO refused", {{greeting}, {"502 No EHLO\r\n"}, {"501 No HELO\r\n"}}, false,
         outcome::refused, "501 No HELO\r\n", "HELO mail.example\r\n"},
        {"MAIL FROM refused", {{greeting}, {ok}, {"553 Sender refused\r\n"}}, false, outcome::refused,
         "553 Sender refused\r\n", "MAIL FROM:<robin@example.org>\r\n"},
        {"first recipient refused: the second is not tried", {{greeting}, {ok}, {ok}, {refusal}}, false,
         outcome::refused, refusal, "RCPT TO:<pat@example.com>\r\n"},
        {"a recipient refused but the copy taken: the message goes out",
         {{greeting}, {ok}, {ok}, {refusal}, {ok}, {"354 Go\r\n"}, {ok}, {ok}}, true, outcome::sent, "",
         "QUIT\r\n"},
        {"the copy refused", {{greeting}, {ok}, {ok}, {ok}, {ok}, {refusal}}, true, outcome::refused, refusal,
         "RCPT TO:<robin@example.org>\r\n"},
        {"DATA refused", {{greeting}, {ok}, {ok}, {ok}, {ok}, {"451 Later\r\n"}}, false, outcome::refused,
         "451 Later\r\n", "DATA\r\n"},
        {"the message refused after the end of data: no QUIT decides otherwise",
         {{greeting}, {ok}, {ok}, {ok}, {ok}, {"354 Go\r\n"}, {"554 5.7.1 Message refused\r\n"}, {ok}}, false,
         outcome::refused, "554 5.7.1 Message refused\r\n", "\r\n.\r\n"},
        {"a refusal longer than a receive is read to its end",
         {{greeting}, {ok}, {long_refusal.substr(0, 200), long_refusal.substr(200)}}, false, outcome::refused,
         long_refusal.substr(0, 252), "MAIL FROM:<robin@example.org>\r\n"},
        {"a refusal on a reply's last line", {{greeting}, {ok}, {"250-fine so far\r\n553 but no\r\n"}}, false,
         outcome::refused, "250-fine so far\r\n553 but no\r\n", "MAIL FROM:<robin@example.org>\r\n"},
        {"a 3xx code is no error", {{greeting}, {ok}, {"399 Hm\r\n"}, {ok}, {ok}, {"354 Go\r\n"}, {ok}, {ok}},
         false, outcome::sent, "", "QUIT\r\n"},
        {"a code followed by \"-\" is not the last line",
         {{greeting}, {ok}, {"550-multi\r\n", "250 but fine\r\n"}, {ok}, {ok}, {"354 Go\r\n"}, {ok}, {ok}}, false,
         outcome::sent, "", "QUIT\r\n"},
        {"a server that never greets", {{}}, false, outcome::no_answer, "", ""},
        {"a server that never answers", {{greeting}, {}}, false, outcome::no_answer, "", "EHLO mail.example\r\n"},
        {"a server that stops answering", {{greeting}, {ok}, {ok}, {}}, false, outcome::no_answer, "",
         "RCPT TO:<pat@example.com>\r\n"},
        {"a reply that stops within its line", {{greeting}, {ok}, {"250 O"}, {}}, false, outcome::no_answer, "",
         "MAIL FROM:<robin@example.org>\r\n"},
        {"a connection closed before the reply", {{greeting}, {ok}, {closed}}, false, outcome::no_answer, "",
         "MAIL FROM:<robin@example.org>\r\n"},
        {"whatever QUIT gets", {{greeting}, {ok}, {ok}, {ok}, {ok}, {"354 Go\r\n"}, {ok}, {"554 Rejected\r\n"}},
         false, outcome::sent, "", "QUIT\r\n"},
        {"QUIT without an answer", {{greeting}, {ok}, {ok}, {ok}, {ok}, {"354 Go\r\n"}, {ok}, {closed}}, false,
         outcome::sent, "", "QUIT\r\n"},
    };
    for (auto& c : cases) {
        // Only the code on a reply's last line decides. 4xx or 5xx there is a refusal; 2xx and 3xx
        // are not. A 5xx on an earlier line that continues with "-" is ignored. A timeout, a close
        // or a line left unfinished is no_answer, and whatever QUIT gets leaves the outcome as
        // sent.
        scripted_peer peer(c.replies);
        smtp::envelope from = sender();
        // With copy set, the sender's own address gets a third RCPT TO. A refused recipient then
        // does not stop the message as long as the copy is taken, while a refused copy does.
        from.copy = c.copy;
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(from, message()), c.expected) << c.reason << "\n" << peer.sent;
        // reply() keeps the refusal as received, every line of it. In the long-refusal case it
        // keeps only the first 252 bytes, though the reply is still read to its end.
        EXPECT_EQ(talk.reply(), c.reply) << c.reason;
        // The last send shows where the client stopped. After a refusal nothing more is sent, not
        // even QUIT, so last_sent is the refused command itself.
        EXPECT_EQ(peer.sends.empty() ? "" : peer.sends.back(), c.last_sent) << c.reason;
    }
}

// However the network cuts and joins the bytes, a reply is its lines up to
// the last; what comes after it belongs to the next reply.
TEST(Smtp, RepliesAreReadAsLinesHoweverTheyArrive) {
    // Four lines with the AUTH offer on the third, so a client that stopped reading at the first
    // line would miss it.
    const std::string ehlo = "250-mail.example\r\n250-SIZE 1000\r\n250-AUTH PLAIN LOGIN\r\n250 HELP\r\n";
    auto single_bytes = [](const std::string& text) {
        std::vector<std::string> pieces;
        for (char c : text)
            pieces.emplace_back(1, c);
        return pieces;
    };
    // The 700-byte line is longer than one receive, so the client must carry a line across reads
    // to find the AUTH offer after it.
    const std::string long_ehlo = "250-mail.example\r\n250-X-" + std::string(700, 'x') + "\r\n250 AUTH LOGIN\r\n";
    struct arrival_case {
        const char* reason;
        std::deque<std::vector<std::string>> replies;  // greeting and EHLO's reply
        bool auth_offered;
    } cases[] = {
        {"one piece each", {{"220 hi\r\n"}, {ehlo}}, true},
        {"every byte on its own", {single_bytes("220 hi\r\n"), single_bytes(ehlo)}, true},
        {"cut inside the code and inside the line end",
         {{"22", "0 hi\r", "\n"}, {ehlo.substr(0, 2), ehlo.substr(2, 19), ehlo.substr(21)}}, true},
        {"a multi-line greeting", {{"220-hi\r\n220-there\r\n220 go\r\n"}, {ehlo}}, true},
        {"bare LF line ends", {{"220 hi\n"}, {"250-mail.example\n250 AUTH LOGIN\n"}}, true},
        {"a line longer than a receive, the offer after it", {{"220 hi\r\n"}, {long_ehlo}}, true},
        {"a reply of exactly 256 bytes", {{"220 hi\r\n"}, {"250 " + std::string(250, 'x') + "\r\n"}}, false},
        {"the last line with no text", {{"220\r\n"}, {"250\r\n"}}, false},
    };
    // Each case supplies the greeting and EHLO's reply; accepting supplies the rest, with login
    // replies exactly when AUTH is offered. Because a login is set, reaching QUIT shows the client
    // found the offer and the end of each reply where the case expects. The 256-byte case is "250
    // " (4 bytes), 250 letters and CR LF.
    for (const auto& c : cases) {
        auto replies = c.replies;
        auto rest = accepting(2, c.auth_offered);
        rest.pop_front();  // the greeting and EHLO's reply come from the case
        rest.pop_front();
        replies.insert(replies.end(), rest.begin(), rest.end());
        scripted_peer peer(replies);
        smtp::envelope from = sender();
        from.login_id = "robin";
        from.login_password = "secret";
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(from, message()), outcome::sent) << c.reason << "\n" << peer.sent;
        EXPECT_EQ(talk.auth_login_offered(), c.auth_offered) << c.reason;
        EXPECT_EQ(peer.sends.back(), "QUIT\r\n") << c.reason;
        // Nothing was sent before the greeting's first piece was awaited: the greeting, however
        // cut, is read before EHLO goes out.
        EXPECT_EQ(peer.sent_before_reply.front(), "") << c.reason;
    }
}

// The time limit is for the whole reply: a server that trickles bytes
// without ever ending its reply is given up on. The peer holds each byte
// until the clock the conversation reads (tick_ms, whatever its step on
// the system) has moved on by 2 ms, so each wait, given what is left of the
// limit, is shorter than the one before, however the test is scheduled; a
// limit per receive would give every wait the whole limit until the peer
// gives up.
TEST(Smtp, TheLimitHoldsForTheWholeReply) {
    // Each receive returns one 'x' and never a line end, once tick_ms has moved on by 2 ms. After
    // 100 receives it reports the connection closed.
    class trickling_peer : public smtp::channel {
    public:
        connect_result connect(const std::string&, int) override { return connect_result::connected; }
        bool send(const char*, std::size_t, int) override { return true; }
        int receive(char* buffer, std::size_t, int timeout_ms) override {
            waits.push_back(timeout_ms);
            // The cap keeps a client that gives each receive the full limit from running forever.
            // It still ends in no_answer, so only the falling waits below tell the two designs
            // apart.
            if (waits.size() > 100)
                return 0;  // the peer gives up
            const std::uint32_t entered = tick_ms();
            while (tick_ms() - entered < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *buffer = 'x';
            return 1;
        }
        std::vector<int> waits;
    } peer;
    // With a 50 ms limit and at least 2 ms per byte, no more than about 25 receives fit before the
    // reply limit runs out.
    smtp::conversation talk(peer, smtp::timing{50});
    EXPECT_EQ(talk.send(sender(), message()), outcome::no_answer);
    ASSERT_FALSE(peer.waits.empty());
    EXPECT_LE(peer.waits.front(), 50);
    for (std::size_t i = 1; i < peer.waits.size(); ++i)
        ASSERT_LT(peer.waits[i], peer.waits[i - 1]) << "wait " << i << ": each gets only what is left of the limit";
}

// Nothing from the settings block or the account can add a command: a line
// break or NUL in any field that goes out as it is fails before connecting.
TEST(Smtp, LineBreaksInFieldsAreRefused) {
    // A line end, an end-of-data line and a command: sent as it stands, it would end the message
    // and begin a new command.
    const std::string smuggled = "Hi\r\n.\r\nRCPT TO:<x>";
    struct field_case {
        const char* reason;
        // Each case's lambda puts the text into one field; having no captures, the lambdas convert
        // to this function pointer.
        void (*spoil)(smtp::envelope&, settings::email_settings&, const std::string&);
        smtp::field expected;
    } cases[] = {
        {"subject", [](smtp::envelope&, settings::email_settings& e, const std::string& t) { e.subject = t; },
         smtp::field::subject},
        {"recipient name", [](smtp::envelope&, settings::email_settings& e, const std::string& t) {
             e.recipients[1].name = t; }, smtp::field::recipient_name},
        {"recipient address", [](smtp::envelope&, settings::email_settings& e, const std::string& t) {
             e.recipients[0].address = t; }, smtp::field::recipient_address},
        {"sender name", [](smtp::envelope& f, settings::email_settings&, const std::string& t) { f.display_name = t; },
         smtp::field::sender_name},
        {"sender address", [](smtp::envelope& f, settings::email_settings&, const std::string& t) { f.address = t; },
         smtp::field::sender_address},
        {"server name", [](smtp::envelope& f, settings::email_settings&, const std::string& t) { f.server = t; },
         smtp::field::server},
    };
    for (const auto& c : cases) {
        // Each field is tried with the full text and with a lone CR, a lone LF and a NUL. The
        // length 3 is needed, since the literal alone would end at the zero byte.
        for (const std::string& text : {smuggled, std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
            scripted_peer peer(accepting(2));
            smtp::envelope from = sender();
            settings::email_settings email = message();
            c.spoil(from, email, text);
            smtp::conversation talk(peer, quick);
            EXPECT_EQ(talk.send(from, email), outcome::unsafe_text) << c.reason;
            EXPECT_EQ(talk.unsafe(), c.expected) << c.reason;
            // server_ stays empty because connect was never called: the check happens before any
            // network work.
            EXPECT_TRUE(peer.server_.empty()) << c.reason << ": no connection is made";
        }
    }
    // The login goes out in Base64 and may hold anything.
    scripted_peer peer(accepting(2, true));
    smtp::envelope from = sender();
    from.login_id = "robin";
    from.login_password = "se\r\ncret";
    smtp::conversation talk(peer, quick);
    EXPECT_EQ(talk.send(from, message()), outcome::sent);
}

// The SEA's wait for a silent server is a minute, set here once: under Wine
// only a short limit is timed (tests/stub/win32/smtp_limit_test.cpp).
TEST(Smtp, AReplyThatHasNotBegunInAMinuteIsNoAnswer) {
    // The default reply limit is one minute.
    EXPECT_EQ(smtp::timing{}.reply_ms, 60000);
    const std::deque<std::vector<std::string>> silent = {{}};  // a greeting that never comes
    scripted_peer peer(silent);
    smtp::conversation talk(peer);
    EXPECT_EQ(talk.send(sender(), message()), outcome::no_answer);
    ASSERT_FALSE(peer.waits.empty());
    // The greeting is awaited for the whole minute (less the moment spent
    // before the first wait).
    ASSERT_EQ(peer.waits.size(), 1u);
    EXPECT_TRUE(peer.waits[0] > 59000 && peer.waits[0] <= 60000) << peer.waits[0];
}

// The other limits of the SEA's conversation, set here once: each piece
// sent must be taken within a minute (a server that stops reading), and
// the TLS handshake must be over within a minute however its peer trickles
// (the Wine tests see both given up on, with short limits).
TEST(Smtp, SendsAndTheHandshakeHaveAMinute) {
    EXPECT_EQ(smtp::timing{}.send_ms, 60000);
    EXPECT_EQ(smtp::timing{}.handshake_ms, 60000);
    std::deque<std::vector<std::string>> replies = {{"220 hi\r\n"}, {"250-hi\r\n250 STARTTLS\r\n"}, {"220 Go\r\n"}};
    const auto rest = accepting(2);
    // Skipping accepting's greeting leaves its EHLO reply to answer the second EHLO, the one sent
    // inside TLS.
    replies.insert(replies.end(), rest.begin() + 1, rest.end());
    scripted_peer peer(replies);
    smtp::conversation talk(peer);
    ASSERT_EQ(talk.send(sender(), message()), outcome::sent);
    EXPECT_EQ(peer.handshake_limit, 60000);
    ASSERT_FALSE(peer.send_limits.empty());
    // Every send, before and after TLS, is given the full default minute.
    for (int limit : peer.send_limits)
        EXPECT_EQ(limit, 60000);

    // A handshake not done in time is no answer, and ends the conversation.
    scripted_peer stalled({{"220 hi\r\n"}, {"250-hi\r\n250 STARTTLS\r\n"}, {"220 Go\r\n"}});
    stalled.handshake = smtp::tls_result::no_answer;
    // The three limits are reply, send and handshake, in that order, as the checks below show.
    smtp::conversation stalled_talk(stalled, smtp::timing{100, 200, 300});
    EXPECT_EQ(stalled_talk.send(sender(), message()), outcome::no_answer);
    EXPECT_EQ(stalled.handshake_limit, 300);
    // Nothing follows the handshake marker: once the handshake fails in time, not even QUIT is
    // sent.
    EXPECT_EQ(stalled.sent, "EHLO mail.example\r\nSTARTTLS\r\n<TLS>");
    for (int limit : stalled.send_limits)
        EXPECT_EQ(limit, 200);
}

// EHLO's keywords are not case sensitive: a server that writes them in
// lower or mixed case offers the same.
TEST(Smtp, EhloKeywordsInAnyCase) {
    const std::string envelope = "MAIL FROM:<robin@example.org>\r\n";
    struct case_case {
        const char* reason;
        std::deque<std::vector<std::string>> replies;  // up to the login
        int logins;                                    // login replies that follow
        std::string start;
    } cases[] = {
        {"\"starttls\" in lower case: TLS, then PLAIN inside",
         {{"220 hi\r\n"}, {"250-hi\r\n250-starttls\r\n250 auth login plain\r\n"}, {"220 Go\r\n"},
          {"250-hi\r\n250 Auth Plain\r\n"}}, 1,
         "EHLO mail.example\r\nSTARTTLS\r\n<TLS>EHLO mail.example\r\nAUTH PLAIN AHJvYmluAHNlY3JldA==\r\n" + envelope},
        {"\"StartTLS\" in mixed case", {{"220 hi\r\n"}, {"250-hi\r\n250 StartTLS\r\n"}, {"220 Go\r\n"},
          {"250-hi\r\n250 auth LOGIN\r\n"}}, 3,
         "EHLO mail.example\r\nSTARTTLS\r\n<TLS>EHLO mail.example\r\nAUTH LOGIN\r\n"},
        {"\"auth login\" without TLS", {{"220 hi\r\n"}, {"250-hi\r\n250 auth login\r\n"}}, 3,
         "EHLO mail.example\r\nAUTH LOGIN\r\ncm9iaW4=\r\nc2VjcmV0\r\n" + envelope},
    };
    // PLAIN takes one login reply, LOGIN three (command, ID, password). The last is 235 and the
    // others 334.
    for (const auto& c : cases) {
        auto replies = c.replies;
        for (int i = 0; i < c.logins; ++i)
            replies.push_back({i + 1 == c.logins ? "235 OK\r\n" : "334 go\r\n"});
        const auto rest = accepting(2);
        // Skipping two entries drops accepting's greeting and EHLO reply; the case already gave
        // those.
        replies.insert(replies.end(), rest.begin() + 2, rest.end());
        scripted_peer peer(replies);
        smtp::envelope from = sender();
        from.login_id = "robin";
        from.login_password = "secret";
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(from, message()), outcome::sent) << c.reason << "\n" << peer.sent;
        // Only the start is compared. In the first case PLAIN is used inside TLS even though the
        // clear EHLO offered LOGIN. In the second, only LOGIN is offered inside, so LOGIN is used.
        EXPECT_EQ(peer.sent.substr(0, c.start.size()), c.start) << c.reason;
    }
}

// Each failed connect maps to its own outcome: not_found to not_found, refused to no_connection.
// No replies are scripted, and nothing is sent.
TEST(Smtp, ConnectionFailuresAreNamed) {
    for (auto [result, expected] : {std::pair{smtp::channel::connect_result::not_found, outcome::not_found},
                                    std::pair{smtp::channel::connect_result::refused, outcome::no_connection}}) {
        scripted_peer peer({}, result);
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(sender(), message()), expected);
        EXPECT_TRUE(peer.sent.empty());
    }
}

// A sender with a name gives "From: Name <addr>", one without gives "From:<addr>" with no space.
// Unnamed To and Cc entries are written as " <addr>". Bcc entries never appear, an empty subject
// drops its line, and a blank line ends the header. With copy, the sender is the last Cc entry.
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

// ^E gives the SEA name quoted, with ASCII letters in capitals and other bytes such as "ä" as they
// are. Lone CR and lone LF each become CR LF, so "\n\r" gives two line ends. A dot at the very
// start or after any line end is doubled; an expansion with empty text leaves its caret and
// letter.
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
        {"bare CR and bare LF become CR LF", "a\rb\nc\r\nd\n\re", "", "", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {"a dot after any line end is doubled", "a\r.b\n.c\r\n.d\n\r.", "", "", "a\r\n..b\r\n..c\r\n..d\r\n\r\n.."},
        {"a smuggled end of data in the text stays text", "x\n.\rMAIL FROM:<y>", "", "", "x\r\n..\r\nMAIL FROM:<y>"},
    };
    for (const auto& c : cases) {
        smtp::envelope from;
        from.sea_name = c.sea_name;
        from.date_time = c.date_time;
        // The case text has no zero byte of its own except in the row that tests one, where only
        // the part before it may come out.
        const settings::blob text(c.text.begin(), c.text.end());
        EXPECT_EQ(smtp::expand_body(text, from), c.expected) << c.reason;
    }
}

// The last vector has bytes above 0x7F, so the encoder must treat each char as an unsigned value.
TEST(Smtp, Base64) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x80", "//6A"},
    };
    for (const auto& [text, encoded] : vectors)
        EXPECT_EQ(smtp::base64(text), encoded) << text;
}

// TLS and the login: STARTTLS whenever offered (EHLO again inside), TLS
// from the first byte on port 465, PLAIN preferred once TLS is up, and
// nothing of the login or the message in the clear for an account that
// asks for security or a server that offers STARTTLS.
TEST(Smtp, TlsAndTheLogin) {
    const std::string greeting = "220 hi\r\n", ok = "250 OK\r\n";
    const std::string plain_login = "AUTH PLAIN AHJvYmluAHNlY3JldA==\r\n";  // "\0robin\0secret"
    const std::string clear_login = "AUTH LOGIN\r\ncm9iaW4=\r\nc2VjcmV0\r\n";
    const std::string envelope = "MAIL FROM:<robin@example.org>\r\nRCPT TO:<pat@example.com>\r\n";
    // Login replies (all 334 but the last, which is 235), then replies for MAIL FROM, two RCPT TO,
    // DATA, end of data and QUIT.
    auto rest = [&](bool login_replies, int logins) {
        std::deque<std::vector<std::string>> replies;
        for (int i = 0; login_replies && i < logins; ++i)
            replies.push_back({i + 1 == logins ? "235 OK\r\n" : "334 go\r\n"});
        for (const char* reply : {"250 OK\r\n", "250 OK\r\n", "250 OK\r\n", "354 Go\r\n", "250 OK\r\n", "221 Bye\r\n"})
            replies.push_back({reply});
        return replies;
    };
    struct tls_case {
        const char* reason;
        int port;
        bool secure;
        std::deque<std::vector<std::string>> replies;  // up to the login
        int logins;                                  // login replies that follow (0: none)
        smtp::tls_result handshake;
        outcome expected;
        std::string start;  // how the conversation on the wire begins ("<TLS>": the handshake)
        bool ends_there;    // nothing after `start`
    } cases[] = {
        {"587, secure: STARTTLS, EHLO again, AUTH PLAIN inside", 587, true,
         {{greeting}, {"250-hi\r\n250-STARTTLS\r\n250 AUTH LOGIN PLAIN\r\n"}, {"220 Go ahead\r\n"},
          {"250-hi\r\n250 AUTH LOGIN PLAIN\r\n"}}, 1, smtp::tls_result::started, outcome::sent,
         "EHLO mail.example\r\nSTARTTLS\r\n<TLS>EHLO mail.example\r\n" + plain_login + envelope, false},
        {"465: TLS before the greeting", 465, true, {{greeting}, {"250-hi\r\n250 AUTH PLAIN LOGIN\r\n"}}, 1,
         smtp::tls_result::started, outcome::sent, "<TLS>EHLO mail.example\r\n" + plain_login + envelope, false},
        {"25, not secure, STARTTLS offered: TLS all the same", 25, false,
         {{greeting}, {"250-hi\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n"}, {"220 Go ahead\r\n"},
          {"250-hi\r\n250 AUTH LOGIN\r\n"}}, 3, smtp::tls_result::started, outcome::sent,
         "EHLO mail.example\r\nSTARTTLS\r\n<TLS>EHLO mail.example\r\n" + clear_login + envelope, false},
        {"25, not secure, no STARTTLS: AUTH LOGIN as always", 25, false,
         {{greeting}, {"250-hi\r\n250 AUTH LOGIN PLAIN\r\n"}}, 3, smtp::tls_result::started, outcome::sent,
         "EHLO mail.example\r\n" + clear_login + envelope, false},
        {"secure, AUTH offered only in the clear: nothing sent", 587, true,
         {{greeting}, {"250-hi\r\n250 AUTH LOGIN PLAIN\r\n"}}, 0, smtp::tls_result::started, outcome::insecure,
         "EHLO mail.example\r\n", true},
        {"a certificate not accepted: nothing after the handshake", 587, false,
         {{greeting}, {"250-hi\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n"}, {"220 Go ahead\r\n"}}, 0,
         smtp::tls_result::unverified, outcome::tls_failed, "EHLO mail.example\r\nSTARTTLS\r\n<TLS>", true},
        {"implicit TLS failing: not a byte in the clear", 465, true, {}, 0, smtp::tls_result::failed,
         outcome::tls_failed, "<TLS>", true},
        {"a forged line after the STARTTLS reply, in the same piece: dropped with the handshake, the server's own "
         "EHLO reply inside TLS decides the login", 587, true,
         {{greeting}, {"250-hi\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n"}, {"220 Go ahead\r\n250 AUTH PLAIN\r\n"},
          {"250-hi\r\n250 AUTH LOGIN\r\n"}}, 3, smtp::tls_result::started, outcome::sent,
         "EHLO mail.example\r\nSTARTTLS\r\n<TLS>EHLO mail.example\r\n" + clear_login + envelope, false},
        {"STARTTLS refused: no login, nothing sent", 587, false,
         {{greeting}, {"250-hi\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n"}, {"454 TLS not available\r\n"}}, 0,
         smtp::tls_result::started, outcome::refused, "EHLO mail.example\r\nSTARTTLS\r\n", true},
    };
    for (const auto& c : cases) {
        auto replies = c.replies;
        // Only conversations that succeed get the remaining replies; the others end within the
        // case's own script.
        if (c.expected == outcome::sent) {
            auto more = rest(true, c.logins);
            replies.insert(replies.end(), more.begin(), more.end());
        }
        // In the forged-line case the extra line comes in the same piece as the 220 reply. The
        // client must drop what it holds when TLS begins, and the LOGIN used afterwards shows the
        // PLAIN in the forged line was not believed.
        scripted_peer peer(replies);
        peer.handshake = c.handshake;
        smtp::envelope from = sender();
        from.port = c.port;
        from.secure = c.secure;
        from.login_id = "robin";
        from.login_password = "secret";
        smtp::conversation talk(peer, quick);
        EXPECT_EQ(talk.send(from, message()), c.expected) << c.reason << "\n" << peer.sent;
        // The envelope's port reaches connect unchanged, and on 465 TLS begins before the greeting
        // is read.
        EXPECT_EQ(peer.port_, c.port) << c.reason;
        EXPECT_EQ(peer.sent.substr(0, c.start.size()), c.start) << c.reason;
        if (c.ends_there) {
            EXPECT_EQ(peer.sent, c.start) << c.reason;
        }
        if (c.expected == outcome::sent) {
            // tls_active reports whether a handshake happened. start_tls is given the envelope's
            // server name, and is not called at all without TLS.
            EXPECT_EQ(talk.tls_active(), peer.sent.find("<TLS>") != std::string::npos) << c.reason;
            EXPECT_EQ(peer.tls_server, peer.sent.find("<TLS>") != std::string::npos ? "mail.example" : "") << c.reason;
        }
    }
}

}  // namespace
