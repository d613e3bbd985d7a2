/*
 * Sends one message over an SMTP conversation and builds the text that goes into it: the header
 * lines, the expanded and dot-doubled body, and Base64 for logins. `conversation::send` drives the
 * fixed order: the field check, connect, optional implicit TLS, the greeting, EHLO, optional
 * STARTTLS and a second EHLO, login, MAIL FROM, RCPT TO, DATA and QUIT. Every command goes through
 * `command`, which writes one line and has `read_reply` collect the whole reply. `read_reply`
 * pulls bytes from the `received_` buffer, which is shared across replies, and hands each line to
 * `take_line`, which records the reply code and, during EHLO, the offered extensions. `send`
 * resets the flags, the buffer and the error text, so one object can run several sends.
 */
#include "stub/app/smtp.h"

#include <algorithm>
#include <cstring>

#include "foundation/any/ascii.h"
#include "stub/app/tick_clock.h"

namespace wendlock::self::smtp {

namespace {

// The set is built with an explicit length of 3, because a plain literal would stop at its NUL and
// leave NUL out of the search.
bool has_line_break(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first entry is recognised by there being no '<' yet, so "To:" becomes "To: <a@x>" and a
// second entry named B makes it "To: <a@x>, B <b@y>".
void add_entry(std::string& line, const std::string& name, const std::string& address) {
    if (line.find('<') != std::string::npos)
        line += ',';
    line += name.empty() ? " <" + address + ">" : " " + name + " <" + address + ">";
}

}  // namespace

// Each three bytes form a 24-bit group that is read as four 6-bit indices; empty input gives an
// empty string.
std::string base64(const std::string& text) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= text.size(); i += 3) {
        // Casting through uint8_t keeps bytes of 0x80 and above from sign-extending into the high
        // bits where char is signed.
        unsigned group = unsigned(std::uint8_t(text[i])) << 16 | unsigned(std::uint8_t(text[i + 1])) << 8 |
                         std::uint8_t(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += alphabet[(group >> shift) & 63];
    }
    // One byte left gives two characters and "=="; two give three characters and "=", so "Ma"
    // becomes group 0x4D6100, indices 19, 22 and 4, and the result "TWE=".
    std::size_t rest = text.size() - i;
    if (rest > 0) {
        unsigned group = unsigned(std::uint8_t(text[i])) << 16;
        if (rest == 2)
            group |= unsigned(std::uint8_t(text[i + 1])) << 8;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Recipients of any kind other than to or cc appear in no header line, yet `send` still gives them
// RCPT TO.
std::string header_lines(const envelope& from, const settings::email_settings& email) {
    std::string header = from.display_name.empty() ? "From:<" + from.address + ">\r\n"
                                                   : "From: " + from.display_name + " <" + from.address + ">\r\n";
    std::string to = "To:";
    std::string cc = "Cc:";
    for (const settings::email_recipient& recipient : email.recipients) {
        if (recipient.kind == settings::to)
            add_entry(to, recipient.name, recipient.address);
        else if (recipient.kind == settings::cc)
            add_entry(cc, recipient.name, recipient.address);
    }
    if (from.copy)
        add_entry(cc, from.display_name, from.address);
    // A length over 3 means at least one entry follows the bare "To:" or "Cc:" prefix; without
    // one, the line is left out.
    if (to.size() > 3)
        header += to + "\r\n";
    if (cc.size() > 3)
        header += cc + "\r\n";
    if (!email.subject.empty())
        header += "Subject: " + email.subject + "\r\n";
    // The empty line ends the header, and the body that `send_body` sends follows it directly.
    return header + "\r\n";
}

// `line_start` tracks dot transparency across line ends. For example "a\n.b^D", with date_time
// "X", becomes "a\r\n..bX".
std::string expand_body(const settings::blob& message, const envelope& from) {
    // `end` is the index of the first zero byte, or the blob's size when there is none.
    const std::size_t end = std::find(message.begin(), message.end(), 0) - message.begin();
    // An empty SEA name leaves `sea` empty, so ^E then stays in the text literally.
    const std::string sea = from.sea_name.empty() ? "" : '"' + AsciiUpper(from.sea_name) + '"';
    std::string body;
    bool line_start = true;
    for (std::size_t i = 0; i < end; ++i) {
        char c = char(message[i]);
        if (c == '\r' || c == '\n') {
            // A bare CR or LF would be a line end to one server and not to
            // another; every kind goes out as CR LF.
            if (c == '\r' && i + 1 < end && message[i + 1] == '\n')
                ++i;
            body += "\r\n";
            line_start = true;
            continue;
        }
        if (line_start && c == '.')
            body += '.';  // transparency: a line that begins with "." gets one more
        line_start = false;
        // The bound check keeps the lookahead inside the text, so a caret that is the last
        // character is copied as it is.
        if (c == '^' && i + 1 < end) {
            const char letter = char(message[i + 1]);
            const std::string* expansion = letter == 'D' ? &from.date_time : letter == 'E' ? &sea : nullptr;
            // With an unknown letter or an empty expansion, the caret is copied here and its
            // letter on the next pass.
            if (expansion && !expansion->empty()) {
                body += *expansion;
                ++i;
                continue;
            }
        }
        body += c;
    }
    return body;
}

// The checks run in a fixed order and stop at the first hit; each recipient's name is checked
// before its address. The login values are not examined here, because `log_in` sends them only
// Base64-encoded.
field unsafe_field(const envelope& from, const settings::email_settings& email) {
    if (has_line_break(from.server))
        return field::server;
    if (has_line_break(from.display_name))
        return field::sender_name;
    if (has_line_break(from.address))
        return field::sender_address;
    for (const settings::email_recipient& recipient : email.recipients) {
        if (has_line_break(recipient.name))
            return field::recipient_name;
        if (has_line_break(recipient.address))
            return field::recipient_address;
    }
    return has_line_break(email.subject) ? field::subject : field::none;
}

// This is a single channel call bounded by send_ms. False means not every byte was taken.
bool conversation::send_line(const std::string& line) {
    return peer_.send(line.data(), line.size(), times_.send_ms);
}

// During EHLO every line is scanned, not only the last one, and the flags are ORed. "250-AUTH
// LOGIN" followed by "250 AUTH PLAIN" sets both of them.
bool conversation::take_line(const std::string& line) {
    if (in_ehlo_) {
        // Keywords are not case sensitive: "250-starttls" offers TLS too.
        const std::string keyword = AsciiUpper(line);
        if (keyword.find("AUTH") != std::string::npos) {
            auth_login_ = auth_login_ || keyword.find("LOGIN") != std::string::npos;
            auth_plain_ = auth_plain_ || keyword.find("PLAIN") != std::string::npos;
        }
        // STARTTLS must start at index 4, right after "250-" or "250 ". The size test keeps that
        // range inside the line, and "250-STARTTLS" is exactly 12 characters.
        if (keyword.size() >= 12 && keyword.compare(4, 8, "STARTTLS") == 0)
            starttls_ = true;
    }
    // The last line: its code not followed by "-" (a blank, or nothing).
    if (line.size() < 3 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2]) ||
        (line.size() > 3 && line[3] == '-'))
        return false;
    // Only the last line's digits count, so "354 go ahead" gives 354.
    code_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    return true;
}

outcome conversation::read_reply() {
    // Not the standard library's steady clock: on the stubs' runtime it reads
    // the wall clock, which the user or the network may set back or ahead.
    const std::uint32_t start = tick_ms();
    // The deadline covers the whole reply and not each receive. With reply_ms 60000 and 59000 ms
    // already gone, the next receive waits at most 1000 ms.
    code_ = 0;
    reply_.clear();
    std::string line;
    for (;;) {
        if (received_at_ == received_size_) {
            const int left = times_.reply_ms - int(tick_ms() - start);
            if (left <= 0)
                return outcome::no_answer;
            const int count = peer_.receive(received_, sizeof received_, left);
            if (count <= 0)
                return outcome::no_answer;  // nothing in time, or the connection closed
            received_at_ = 0;
            received_size_ = std::size_t(count);
        }
        const char c = received_[received_at_++];
        // `reply_` keeps the raw bytes of all the reply's lines, CR LF included, up to 252, for
        // the error text.
        if (reply_.size() < error_capacity)
            reply_ += c;
        if (c != '\n') {
            if (line.size() < line_capacity)
                line += c;  // a longer line is read to its end, its rest not looked at
            continue;
        }
        // The CR is stripped here, so both CR LF and a bare LF end a line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (take_line(line))
            return outcome::sent;
        line.clear();
    }
}

// A read that failed passes straight through. A code other than `wanted`, such as a greeting of
// 554, copies the reply into `error_`.
outcome conversation::expect(outcome read, int wanted) {
    if (read != outcome::sent)
        return read;
    if (code_ == wanted)
        return outcome::sent;
    error_ = reply_;
    return outcome::refused;
}

outcome conversation::command(const std::string& text, bool encode) {
    // The text is cut to 255 bytes before encoding, so an encoded line can be up to 340
    // characters.
    std::string line = text.substr(0, command_capacity);
    if (encode)
        line = base64(line);
    // `error_` is cleared so that it only ever holds the reply that ended the latest command.
    error_.clear();
    if (!send_line(line + "\r\n"))
        return outcome::no_answer;
    const outcome read = read_reply();
    if (read != outcome::sent)
        return read;
    // Both 2xx and 3xx count as sent, so AUTH LOGIN's 334 prompts and DATA's 354 pass.
    if (code_ < 200 || code_ >= 400) {
        error_ = reply_;
        return outcome::refused;
    }
    return outcome::sent;
}

bool conversation::send_body(const settings::blob& message, const envelope& from) {
    const std::string body = expand_body(message, from);
    // The body goes out in pieces of 250 bytes; a 600-byte body is sent as 250, 250 and 100.
    for (std::size_t at = 0; at < body.size(); at += body_piece_size)
        if (!peer_.send(body.data() + at, std::min(body_piece_size, body.size() - at), times_.send_ms))
            return false;
    return true;
}

outcome conversation::greet(const envelope& from) {
    // The offers are cleared, so the EHLO after STARTTLS replaces what was offered in plain text.
    // `in_ehlo_` is on only while EHLO's reply is read, so HELO's reply records nothing.
    auth_login_ = auth_plain_ = starttls_ = false;
    in_ehlo_ = true;
    outcome result = command("EHLO " + from.server);
    in_ehlo_ = false;
    // HELO is tried only on a refusal; a no_answer is returned as it is.
    if (result == outcome::refused)
        result = command("HELO " + from.server);
    return result;
}

outcome conversation::start_tls(const envelope& from) {
    const tls_result started = peer_.start_tls(from.server, times_.handshake_ms);
    if (started == tls_result::no_answer)
        return outcome::no_answer;
    // Both failed and unverified map to tls_failed.
    if (started != tls_result::started)
        return outcome::tls_failed;
    tls_ = true;
    // What came before the handshake is not to be trusted: nothing of it is kept.
    received_at_ = received_size_ = 0;
    return outcome::sent;
}

outcome conversation::log_in(const envelope& from) {
    // When either credential is missing, no login is attempted and the step counts as done.
    if (from.login_id.empty() || from.login_password.empty())
        return outcome::sent;
    // Over TLS PLAIN is one step; without it only LOGIN, as servers have
    // always been asked.
    if (tls_ && auth_plain_)
        return command("AUTH PLAIN " + base64(std::string(1, '\0') + from.login_id + '\0' + from.login_password));
    if (!auth_login_)
        return outcome::sent;
    outcome result;
    // The calls are chained as AUTH LOGIN, then the Base64 id, then the Base64 password; the first
    // one that is not sent ends the login with its outcome.
    if ((result = command("AUTH LOGIN")) != outcome::sent || (result = command(from.login_id, true)) != outcome::sent)
        return result;
    return command(from.login_password, true);
}

outcome conversation::send(const envelope& from, const settings::email_settings& email) {
    // Every send starts from a clean state: no offers, no TLS, no stale buffered bytes and no old
    // error text.
    auth_login_ = auth_plain_ = starttls_ = tls_ = false;
    error_.clear();
    received_at_ = received_size_ = 0;
    // The fields are checked before connecting, so a bad field sends nothing at all.
    if ((unsafe_ = unsafe_field(from, email)) != field::none)
        return outcome::unsafe_text;
    switch (peer_.connect(from.server, from.port)) {
    case channel::connect_result::no_socket: return outcome::no_socket;
    case channel::connect_result::not_found: return outcome::not_found;
    case channel::connect_result::refused: return outcome::no_connection;
    case channel::connect_result::connected: break;
    }

    outcome result;
    // On port 465 the handshake comes before the greeting is read, so the 220 arrives already
    // encrypted.
    if (from.port == implicit_tls_port && (result = start_tls(from)) != outcome::sent)
        return result;
    // Servers refuse a client that speaks before their greeting.
    if ((result = expect(read_reply(), 220)) != outcome::sent)
        return result;
    if ((result = greet(from)) != outcome::sent)
        return result;
    // STARTTLS is used only when TLS is not up yet and EHLO offered it; EHLO is then repeated over
    // TLS, as `greet` is called again.
    if (!tls_ && starttls_) {
        if ((result = expect(command("STARTTLS"), 220)) != outcome::sent || (result = start_tls(from)) != outcome::sent ||
            (result = greet(from)) != outcome::sent)
            return result;
    }
    // An account that needs security sends nothing, login or message, in
    // the clear.
    if (from.secure && !tls_)
        return outcome::insecure;

    if ((result = log_in(from)) != outcome::sent)
        return result;

    if ((result = command("MAIL FROM:<" + from.address + ">")) != outcome::sent)
        return result;

    // The first refused recipient stops the loop; a no_answer ends the send right away.
    bool recipient_refused = false;
    for (const settings::email_recipient& recipient : email.recipients) {
        result = command("RCPT TO:<" + recipient.address + ">");
        if (result == outcome::no_answer)
            return result;
        if (result == outcome::refused) {
            recipient_refused = true;
            break;
        }
    }
    if (from.copy) {
        // The copy's own answer decides: the sender at least gets the message.
        if ((result = command("RCPT TO:<" + from.address + ">")) != outcome::sent)
            return result;
    } else if (recipient_refused) {
        return outcome::refused;
    }

    if ((result = command("DATA")) != outcome::sent)
        return result;
    // The leading CR LF of the end marker ends a body that has no final line end of its own.
    if (!send_line(header_lines(from, email)) || !send_body(email.message, from) || !send_line("\r\n.\r\n"))
        return outcome::no_answer;
    // The server takes the message only with this reply; it may refuse it
    // after reading it whole.
    if ((result = expect(read_reply(), 250)) != outcome::sent)
        return result;

    // The message is handed over: QUIT's reply decides nothing.
    command("QUIT");
    // QUIT may have set `error_`, so it is cleared again before reporting success.
    error_.clear();
    return outcome::sent;
}

}  // namespace wendlock::self::smtp
