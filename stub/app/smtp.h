// The stub's SMTP client: one message to the recipient's mail server (port
// 25 unless the account names another), in the fixed conversation: the
// server's greeting, EHLO (or HELO), the login when the server offers it
// and a login was typed, MAIL FROM, RCPT TO, DATA, the header lines, the
// body, the end of data and QUIT.
//
// TLS: from the first byte on port 465; otherwise STARTTLS whenever the
// server offers it, then EHLO again. Once TLS is up the login is AUTH PLAIN
// (or AUTH LOGIN); nothing of the login goes out before TLS when the
// account asks for a secure connection or the server offers STARTTLS, and
// an account that asks for one sends nothing through a server without it.
// A failed handshake or certificate check ends the conversation: there is
// no falling back to plain text.
//
// The socket sits behind `smtp::channel`, so the conversation runs over
// Winsock in the stub (win32/winsock_channel.cpp) and over a scripted peer
// in the tests. The conversation names its failure by kind (`smtp::outcome`);
// the caller turns that into the recipient's message from its string table.
//
// Replies are read as lines, however the bytes arrive: a reply is over with
// its last line, the one whose three-digit code is not followed by "-".
// Bytes after it stay for the next reply; EHLO's keywords are read without
// regard to case. Each reply must be complete within a time limit, each
// piece sent must be taken within one, and the TLS handshake must be done
// within one, so a server that stalls cannot hold the recipient's SEA.
//
// Nothing the settings block or the account supplies may end a command or
// a header line early: a CR, LF or NUL in an address, a name, the subject or
// the server name fails the notification before anything is sent, and the
// message text's line ends all become CR LF before the dot-doubling.
#pragma once

#include <cstddef>
#include <string>

#include "settings/chunks.h"

namespace wendlock::self::smtp {

constexpr int smtp_port = 25;
constexpr int implicit_tls_port = 465;  // TLS from the first byte
constexpr std::size_t piece_size = 256;        // one receive
constexpr std::size_t error_capacity = 252;    // the reply kept for the error box
constexpr std::size_t line_capacity = 512;     // of a reply line, what is looked at
constexpr std::size_t command_capacity = 255;  // one formatted command, before CR LF
constexpr std::size_t body_piece_size = 250;   // the message text goes out in pieces of this size

enum class tls_result { started, failed, unverified, no_answer };

class channel {
public:
    enum class connect_result { connected, no_socket, not_found, refused };

    virtual ~channel() = default;
    virtual connect_result connect(const std::string& server, int port) = 0;
    // False when the bytes could not all be sent within timeout_ms (a
    // server that stops reading).
    virtual bool send(const char* data, std::size_t size, int timeout_ms) = 0;
    // Waits up to timeout_ms for bytes; the count received, 0 when the
    // connection is closed or failed, -1 when nothing came in time.
    virtual int receive(char* buffer, std::size_t size, int timeout_ms) = 0;
    // Starts TLS on the open connection: the handshake, complete within
    // timeout_ms (no_answer otherwise), and the server's certificate checked
    // against the system's trusted roots and `server`. A channel without
    // TLS cannot.
    virtual tls_result start_tls(const std::string& server, int timeout_ms) {
        (void)server;
        (void)timeout_ms;
        return tls_result::failed;
    }
    // Why start_tls did not succeed, for the recipient.
    virtual const std::string& tls_problem() const {
        static const std::string none;
        return none;
    }
};

struct timing {
    int reply_ms = 60000;      // a reply that is not complete by then is no answer
    int send_ms = 60000;       // for one piece sent; a server that stops reading is no answer
    int handshake_ms = 60000;  // for the whole TLS handshake, however its peer trickles
};

// Everything the message needs besides the creator's settings.
struct envelope {
    std::string server;          // also the EHLO / HELO argument
    int port = smtp_port;
    bool secure = false;         // the account needs a secure connection
    std::string display_name;    // the sender; empty: "From:<address>"
    std::string address;
    std::string login_id;        // a login is tried only when both are given
    std::string login_password;  // and the server offers a way the account allows
    bool copy = false;           // a copy to the sender
    std::string sea_name;        // for ^E
    std::string date_time;       // for ^D, already formatted
};

enum class outcome {
    sent,
    no_socket,      // no network at all: nothing to tell the recipient
    not_found,      // the server's name could not be resolved
    no_connection,  // nothing accepts a connection on the port
    no_answer,      // a reply was not complete in time, or the connection closed
    refused,        // an error reply (or a greeting other than 220): reply() holds it
    unsafe_text,    // a line break or NUL in a field: unsafe_field() names it
    tls_failed,     // no TLS, or its certificate was not accepted: tls_problem() says why
    insecure,       // the account needs a secure connection, the server offers none
};

// The fields that go into a command or a header line as they are.
enum class field { none, server, sender_name, sender_address, recipient_name, recipient_address, subject };

// The first field holding a CR, LF or NUL, or field::none.
field unsafe_field(const envelope& from, const settings::email_settings& email);

class conversation {
public:
    conversation(channel& peer, timing times = {}) : peer_(peer), times_(times) {}

    outcome send(const envelope& from, const settings::email_settings& email);

    // The error reply that ended the conversation (up to 252 characters).
    const std::string& reply() const { return error_; }
    bool auth_login_offered() const { return auth_login_; }
    bool tls_active() const { return tls_; }
    field unsafe() const { return unsafe_; }

private:
    // Sends the command (Base64-encoded when encode is set) with CR LF and
    // reads the reply; a 4xx or 5xx reply is refused.
    outcome command(const std::string& text, bool encode = false);
    // Reads one whole reply into code_ and reply_.
    outcome read_reply();
    // A reply line without its line end; true when it is the reply's last.
    bool take_line(const std::string& line);
    // The last reply, refused unless its code is `wanted`.
    outcome expect(outcome read, int wanted);
    bool send_line(const std::string& line);
    bool send_body(const settings::blob& message, const envelope& from);
    // EHLO, or HELO when it is refused; the extensions offered are noted.
    outcome greet(const envelope& from);
    outcome start_tls(const envelope& from);
    outcome log_in(const envelope& from);

    channel& peer_;
    timing times_;
    bool in_ehlo_ = false;    // the reply read is EHLO's: it lists the extensions
    bool auth_login_ = false;
    bool auth_plain_ = false;
    bool starttls_ = false;   // offered after EHLO
    bool tls_ = false;        // the connection is encrypted
    field unsafe_ = field::none;
    int code_ = 0;            // the last reply's code
    std::string reply_;       // the last reply's text, up to error_capacity
    std::string error_;
    // Received and not yet read: a reply's bytes may come with the next's.
    char received_[piece_size];
    std::size_t received_at_ = 0;
    std::size_t received_size_ = 0;
};

// RFC 2045 Base64, "=" filled, without line breaks.
std::string base64(const std::string& text);

// The header lines, each ending in CR LF, up to and including the empty line.
std::string header_lines(const envelope& from, const settings::email_settings& email);

// The message text up to its end or first NUL, with ^D and ^E expanded,
// every line end (CR LF, a bare CR or a bare LF) sent as CR LF, and lines
// that begin with "." given one more; empty expansions leave the caret and
// its letter. ^E is the SEA name in capitals between quotes.
std::string expand_body(const settings::blob& message, const envelope& from);

}  // namespace wendlock::self::smtp
