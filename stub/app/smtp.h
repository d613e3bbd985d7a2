// The stub's SMTP client: one message to port 25 of the recipient's mail
// server, in the fixed conversation EHLO (or HELO), AUTH LOGIN when the
// server offers it and a login was typed, MAIL FROM, RCPT TO, DATA, the
// header lines, the body, the end of data and QUIT.
//
// The socket sits behind `smtp::channel`, so the conversation runs over
// Winsock in the stub (win32/winsock_channel.cpp) and over a scripted peer in
// the tests. The conversation names its failure by kind (`smtp::outcome`);
// the caller turns that into the recipient's message from its string table.
//
// Replies are read the way small servers answer: pieces of up to 256 bytes,
// each piece looked at on its own (a 4xx or 5xx code at its start fails the
// command; "AUTH" and "LOGIN" in it mean the server offers that login), and
// the reply is over when no more bytes come within a short settle time. A
// server that never begins a reply would otherwise hold the recipient's SEA
// forever, so the first piece of every reply is awaited for a limited time.
#pragma once

#include <cstddef>
#include <string>

#include "settings/chunks.h"

namespace wendlock::self::smtp {

constexpr int smtp_port = 25;
constexpr std::size_t piece_size = 256;        // one receive
constexpr std::size_t error_capacity = 252;    // the reply kept for the error box
constexpr std::size_t command_capacity = 255;  // one formatted command, before CR LF
constexpr std::size_t body_piece_size = 250;   // the message text goes out in pieces of this size

class channel {
public:
    enum class connect_result { connected, no_socket, not_found, refused };

    virtual ~channel() = default;
    virtual connect_result connect(const std::string& server, int port) = 0;
    // False when the bytes could not all be sent.
    virtual bool send(const char* data, std::size_t size) = 0;
    // Waits up to timeout_ms for bytes; the count received, 0 when the
    // connection is closed or failed, -1 when nothing came in time.
    virtual int receive(char* buffer, std::size_t size, int timeout_ms) = 0;
    // True when bytes can be read after waiting at most wait_ms.
    virtual bool readable(int wait_ms) = 0;
};

struct timing {
    int first_piece_ms = 60000;  // a reply that has not begun by then is no answer
    int settle_ms = 250;         // a reply is over when no more bytes come within this
};

// Everything the message needs besides the creator's settings.
struct envelope {
    std::string server;          // also the EHLO / HELO argument
    std::string display_name;    // the sender; empty: "From:<address>"
    std::string address;
    std::string login_id;        // a login is tried only when both are given
    std::string login_password;  // and the server offers AUTH LOGIN
    bool copy = false;           // a copy to the sender
    std::string sea_name;        // for ^E
    std::string date_time;       // for ^D, already formatted
};

enum class outcome {
    sent,
    no_socket,      // no network at all: nothing to tell the recipient
    not_found,      // the server's name could not be resolved
    no_connection,  // nothing accepts a connection on port 25
    no_answer,      // a reply did not begin in time, or the connection closed
    refused,        // an error reply: reply() holds it
};

class conversation {
public:
    conversation(channel& peer, timing times = {}) : peer_(peer), times_(times) {}

    outcome send(const envelope& from, const settings::email_settings& email);

    // The error reply that ended the conversation (up to 252 characters).
    const std::string& reply() const { return error_; }
    bool auth_login_offered() const { return auth_login_; }

private:
    // Sends the command (Base64-encoded when encode is set) with CR LF and
    // reads the reply.
    outcome command(const std::string& text, bool encode = false);
    outcome read_reply();
    bool send_line(const std::string& line);
    bool send_body(const settings::blob& message, const envelope& from);

    channel& peer_;
    timing times_;
    bool auth_login_ = false;
    std::string error_;
};

// RFC 2045 Base64, "=" filled, without line breaks.
std::string base64(const std::string& text);

// The header lines, each ending in CR LF, up to and including the empty line.
std::string header_lines(const envelope& from, const settings::email_settings& email);

// The message text up to its end or first NUL, with ^D and ^E expanded and
// lines that begin with "." given one more; empty expansions leave the
// caret and its letter. ^E is the SEA name in capitals between quotes.
std::string expand_body(const settings::blob& message, const envelope& from);

}  // namespace wendlock::self::smtp
