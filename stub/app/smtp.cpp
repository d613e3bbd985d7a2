#include "stub/app/smtp.h"

#include <algorithm>
#include <cstring>

#include "ui/ascii.h"

namespace wendlock::self::smtp {

namespace {

// A piece that begins with a three-digit code whose first digit is above 3.
bool error_piece(const char* piece, std::size_t size) {
    if (size < 4)
        return false;
    for (int i = 0; i < 3; ++i)
        if (piece[i] < '0' || piece[i] > '9')
            return false;
    return piece[3] == ' ' && piece[0] > '3';
}

void add_entry(std::string& line, const std::string& name, const std::string& address) {
    if (line.find('<') != std::string::npos)
        line += ',';
    line += name.empty() ? " <" + address + ">" : " " + name + " <" + address + ">";
}

}  // namespace

std::string base64(const std::string& text) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= text.size(); i += 3) {
        unsigned group = unsigned(std::uint8_t(text[i])) << 16 | unsigned(std::uint8_t(text[i + 1])) << 8 |
                         std::uint8_t(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += alphabet[(group >> shift) & 63];
    }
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
    if (to.size() > 3)
        header += to + "\r\n";
    if (cc.size() > 3)
        header += cc + "\r\n";
    if (!email.subject.empty())
        header += "Subject: " + email.subject + "\r\n";
    return header + "\r\n";
}

std::string expand_body(const settings::blob& message, const envelope& from) {
    const std::size_t end = std::find(message.begin(), message.end(), 0) - message.begin();
    const std::string sea = from.sea_name.empty() ? "" : '"' + AsciiUpper(from.sea_name) + '"';
    std::string body;
    bool line_start = true;
    for (std::size_t i = 0; i < end; ++i) {
        char c = char(message[i]);
        if (line_start && c == '.')
            body += '.';  // transparency: a line that begins with "." gets one more
        line_start = c == '\n';
        if (c == '^' && i + 1 < end) {
            const char letter = char(message[i + 1]);
            const std::string* expansion = letter == 'D' ? &from.date_time : letter == 'E' ? &sea : nullptr;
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

bool conversation::send_line(const std::string& line) {
    return peer_.send(line.data(), line.size());
}

outcome conversation::read_reply() {
    char piece[piece_size];
    int received = peer_.receive(piece, sizeof piece, times_.first_piece_ms);
    if (received <= 0)
        return outcome::no_answer;  // nothing began in time, or the connection closed
    bool failed = false;
    while (received > 0) {
        const std::size_t size = std::size_t(received);
        // A full piece is only part of a longer reply and is not looked at.
        if (size < piece_size) {
            if (error_piece(piece, size)) {
                error_.assign(piece, std::min(size, error_capacity));
                failed = true;
            }
            const std::string text(piece, size);
            if (text.find("AUTH") != std::string::npos && text.find("LOGIN") != std::string::npos)
                auth_login_ = true;
        }
        if (!peer_.readable(times_.settle_ms))
            break;
        received = peer_.receive(piece, sizeof piece, 0);
    }
    return failed ? outcome::refused : outcome::sent;
}

outcome conversation::command(const std::string& text, bool encode) {
    std::string line = text.substr(0, command_capacity);
    if (encode)
        line = base64(line);
    error_.clear();
    if (!send_line(line + "\r\n"))
        return outcome::no_answer;
    return read_reply();
}

bool conversation::send_body(const settings::blob& message, const envelope& from) {
    const std::string body = expand_body(message, from);
    for (std::size_t at = 0; at < body.size(); at += body_piece_size)
        if (!peer_.send(body.data() + at, std::min(body_piece_size, body.size() - at)))
            return false;
    return true;
}

outcome conversation::send(const envelope& from, const settings::email_settings& email) {
    auth_login_ = false;
    error_.clear();
    switch (peer_.connect(from.server, smtp_port)) {
    case channel::connect_result::no_socket: return outcome::no_socket;
    case channel::connect_result::not_found: return outcome::not_found;
    case channel::connect_result::refused: return outcome::no_connection;
    case channel::connect_result::connected: break;
    }

    // The greeting is not awaited on its own: it arrives as part of the
    // first reply.
    outcome result = command("EHLO " + from.server);
    if (result == outcome::refused)
        result = command("HELO " + from.server);
    if (result != outcome::sent)
        return result;

    if (auth_login_ && !from.login_id.empty() && !from.login_password.empty()) {
        if ((result = command("AUTH LOGIN")) != outcome::sent ||
            (result = command(from.login_id, true)) != outcome::sent ||
            (result = command(from.login_password, true)) != outcome::sent)
            return result;
    }

    if ((result = command("MAIL FROM:<" + from.address + ">")) != outcome::sent)
        return result;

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
    if (!send_line(header_lines(from, email)) || !send_body(email.message, from) || !send_line("\r\n.\r\n"))
        return outcome::no_answer;

    // The reply to the end of data comes with QUIT's; the message is handed
    // over whatever they say.
    command("QUIT");
    error_.clear();
    return outcome::sent;
}

}  // namespace wendlock::self::smtp
