#include "qvx5/format/qvx5/item_reader.h"

#include "foundation/stream/crc16.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/output_filters.h"
#include "foundation/un/exception.h"
#include "qvx5/format/qvx5/decryption.h"

namespace format::qvx5 {

namespace {

constexpr const char* where = "format::qvx5::item_reader";

[[noreturn]] void fail(const char* what) { throw format::exception(what, where); }
// Data that do not check out: a wrong CRC, or more or fewer bytes than stated.
[[noreturn]] void damaged() { throw format::crc_exception("CRC mismatch, data is invalid", where); }

// Methods the format names: stored and the two decoders, and four that it
// reserves without any archive using them.
bool named_method(std::uint8_t method) {
    switch (method) {
    case method_stored:
    case method_isp:
    case method_quorvel:
    case 16:
    case 17:
    case 18:
    case 127:
        return true;
    default:
        return false;
    }
}

}  // namespace

template <class Decoder>
std::uint64_t decoders::run(std::unique_ptr<kept<Decoder>>& slot, stream::input& source, stream::output& target) {
    if (!slot)
        slot = std::make_unique<kept<Decoder>>();
    return slot->transform.process_full(source, target);
}

std::uint64_t decoders::decode(std::uint8_t method, stream::input& source, stream::output& target) {
    if (method == method_isp)
        return run(isp_, source, target);
    if (method == method_quorvel)
        return run(quorvel_, source, target);
    fail("unknown compression method");
}

void item_reader::prepare() const {
    if (!named_method(fork_->method))
        fail("unsupported compression method");
    if (fork_->encryption != encryption_none && fork_->encryption != encryption_password)
        fail("unknown encryption method");
    if (fork_->method != method_stored && fork_->method != method_isp && fork_->method != method_quorvel)
        fail("unknown compression method");
}

std::uint64_t item_reader::extract(stream::input& source, stream::output& target) {
    prepare();
    stream::window_input window(source, fork_->compressed_size);
    decrypting_input data(window, *fork_, password_);
    // The fork's size bounds the output, whatever the method: a decoder
    // stops at the first block past it, and the end checks it was reached.
    stream::limit_output sized(target, fork_->uncompressed_size, damaged);
    // Method 15 checks its bytes by the CRC-32 its stream carries; the fork's
    // CRC-16 is not compared for it, so it is not computed either.
    if (fork_->method == method_quorvel) {
        const std::uint64_t count = decoders_->decode(fork_->method, data, sized);
        sized.flush();
        if (!sized.full())
            damaged();
        return count;
    }
    stream::crc16 crc;
    stream::check_output checked(sized, crc);
    if (fork_->method == method_stored) {
        // A stored fork is its bytes; one that ends early is damaged, not short.
        stream::safe_input whole(data);
        stream::copy_transform copy;
        copy.process_partial(whole, checked, fork_->uncompressed_size);
    } else {
        decoders_->decode(fork_->method, data, checked);
    }
    checked.flush();
    if (!sized.full() || (fork_->check != 0 && crc.value() != fork_->check))
        damaged();
    return checked.count();
}

}  // namespace format::qvx5
