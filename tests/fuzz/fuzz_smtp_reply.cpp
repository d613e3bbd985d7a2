// Fuzzes the stub's reading of SMTP replies: a server's bytes drive a whole
// conversation. The input is the server's side, a piece at a time: a length
// byte and that many bytes; length 0 is a reply that never comes, 255 a
// closed connection.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stub/app/smtp.h"

namespace {

using namespace wendlock::self;

class fuzzed_server : public smtp::channel {
public:
    fuzzed_server(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    connect_result connect(const std::string&, int) override { return connect_result::connected; }
    bool send(const char*, std::size_t, int) override { return true; }
    int receive(char* buffer, std::size_t size, int) override {
        if (at_ >= size_)
            return -1;
        const std::size_t length = data_[at_++];
        if (length == 0)
            return -1;
        if (length == 255)
            return 0;
        const std::size_t count = std::min({length, size, size_ - at_});
        std::memcpy(buffer, data_ + at_, count);
        at_ += std::min(length, size_ - at_);
        return int(count);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzed_server server(data, size);
    smtp::envelope from;
    from.server = "mail.example";
    from.address = "robin@example.org";
    from.login_id = "robin";
    from.login_password = "secret";
    from.copy = true;
    settings::email_settings email;
    email.recipients = {{settings::to, "Pat", "pat@example.com"}};
    email.subject = "Opened";
    email.message = {'H', 'i', 0};
    smtp::conversation talk(server, smtp::timing{0});
    talk.send(from, email);
    if (talk.reply().size() > smtp::error_capacity)
        __builtin_trap();  // the error reply kept is bounded
    return 0;
}
