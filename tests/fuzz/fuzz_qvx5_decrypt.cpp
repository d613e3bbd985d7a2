// Fuzzes QVX5's decrypting input against the plain cipher: the input is
// key data (a length byte and its bytes), then a script of operations, then
// the cipher text. Reading through the filter with any mix of reads, gets,
// skips, peeks, consumes and bytes given back must give exactly the cipher
// text decrypted in one go: the key stream stays in step with the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "qvx5/format/qvx5/decryption.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    format::qvx5::fork_info fork;
    fork.encryption = data[0] & 0x80 ? format::qvx5::encryption_none : format::qvx5::encryption_password;
    std::size_t at = 1;
    const std::size_t key_length = std::min<std::size_t>(data[0] & 0x7F, size - at);
    fork.key_data.assign(data + at, data + at + key_length);
    at += key_length;
    std::size_t script_length = 0;
    if (at < size) {
        script_length = data[at];
        ++at;
        script_length = std::min(script_length, size - at);
    }
    const std::uint8_t* script = data + at;
    at += script_length;
    const std::vector<std::uint8_t> text(data + at, data + size);

    std::vector<std::uint8_t> expected = text;
    if (fork.encryption != format::qvx5::encryption_none)
        format::qvx5::fork_cipher("secret", fork.key_data).apply(expected.data(), expected.size());

    stream::memory_input window(stream::block(text.data(), text.size()));
    format::qvx5::decrypting_input in(window, fork, "secret");
    std::vector<std::uint8_t> got;       // every byte taken, in order
    std::vector<bool> known;             // whether got[i] was seen (not skipped)
    for (std::size_t step = 0; got.size() < text.size(); ++step) {
        const std::uint8_t op = script_length ? script[step % script_length] : 0;
        const std::uint32_t n = 1 + (op >> 3);
        switch (op & 7) {
        case 0: case 1: {
            std::uint8_t buffer[32];
            const std::uint32_t r = in.read(buffer, n);
            got.insert(got.end(), buffer, buffer + r);
            known.insert(known.end(), r, true);
            if (r == 0)
                __builtin_trap();
            break;
        }
        case 2: {
            const int c = in.get();
            if (c < 0)
                __builtin_trap();
            got.push_back(std::uint8_t(c));
            known.push_back(true);
            break;
        }
        case 3: {
            const std::uint64_t s = in.skip(n);
            got.insert(got.end(), std::size_t(s), 0);
            known.insert(known.end(), std::size_t(s), false);
            break;
        }
        case 4: case 5: {
            const stream::block view = in.peek(n);
            const std::uint32_t take = std::min<std::uint32_t>(std::uint32_t(view.size()), n);
            got.insert(got.end(), view.begin(), view.begin() + take);
            known.insert(known.end(), take, true);
            in.consume(take);
            break;
        }
        default: {  // read some, give them back, read them again
            std::uint8_t buffer[32];
            const std::uint32_t r = in.read(buffer, n);
            in.unread(buffer, r);
            std::uint8_t again[32];
            if (in.read(again, r) != r || !std::equal(buffer, buffer + r, again))
                __builtin_trap();
            got.insert(got.end(), again, again + r);
            known.insert(known.end(), r, true);
            break;
        }
        }
    }
    if (in.get() != stream::end_of_data || got.size() != expected.size())
        __builtin_trap();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (known[i] && got[i] != expected[i])
            __builtin_trap();
    }
    return 0;
}
