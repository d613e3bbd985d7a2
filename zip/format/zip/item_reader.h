// format::zip::item_reader: moves one entry's data from the archive to its
// output: through decryption when the entry is encrypted (the traditional
// cipher or AES), through the copy or its method's decoder (inflater, or
// LZMA's made per entry), into a CRC-32 check and a limit at the size the
// header states (for an archive, the central directory's); an AES entry's
// authentication code is checked after its data.
//
// Every entry's data is bounded by a window of its compressed size (for
// entries with a data descriptor, the central directory's size, which the
// archive puts into the header), and the reader skips to the window's end
// afterwards. So whatever a decoder reads ahead or gives back, the data
// descriptor is read from exactly the bytes after the entry's data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/stream/input.h"
#include "foundation/stream/output.h"
#include "foundation/stream/transforms.h"
#include "zip/algorithm/bzip2/decompressor.h"
#include "zip/algorithm/deflate/decompressor.h"
#include "zip/format/zip/aes_cipher.h"
#include "zip/format/zip/encryption_header.h"
#include "zip/format/zip/headers.h"
#include "zip/format/zip/traditional_cipher.h"

namespace format::zip {

// What decoding needs beyond one entry: per method, the decompressor and
// its transform's two 64 KiB buffers (Deflate: about 430 KB together). The
// archive keeps one and each method's part is made at its first entry and
// restarted for the next ones, so an archive of many small files does not
// allocate them per entry.
class inflater {
public:
    static constexpr std::uint32_t buffer_size = 65536;

    // Whether `method` is one decoded here.
    static bool decodes(std::uint16_t method);
    std::uint64_t inflate(std::uint16_t method, stream::input& source, stream::output& target);

private:
    // One method's decompressor with its transform.
    template <class Decoder>
    struct method_decoder {
        Decoder decoder;
        stream::decompress_transform transform{decoder, buffer_size, buffer_size};
    };
    template <class Decoder>
    static std::uint64_t run(std::unique_ptr<method_decoder<Decoder>>& part, stream::input& source,
                             stream::output& target);

    std::unique_ptr<method_decoder<algorithm::deflate::decompressor>> deflate_;
    std::unique_ptr<method_decoder<algorithm::deflate::decompressor64>> deflate64_;
    std::unique_ptr<method_decoder<algorithm::bzip2::decompressor>> bzip2_;
};

class item_reader {
public:
    // `shared` is the archive's inflater, made here at the first compressed
    // entry and kept there for the next ones.
    item_reader(const local_header& header, const std::string& password, std::unique_ptr<inflater>& shared)
        : header_(&header), password_(password), inflater_(&shared) {}

    // Whether extract() decodes `method` (for a listing that tells which
    // entries would be refused; extract() refuses the others by name,
    // method_refusal).
    static bool reads(std::uint16_t method);

    // With the input at the entry's first data byte: for an encrypted entry,
    // keys from the password and the 12-byte encryption header (AES: the
    // salt and the verifier), checked ("bad password"). Nothing for other
    // entries.
    void prepare(stream::input& source);
    // Moves the data, checks an AES entry's authentication code, reads the
    // data descriptor when there is one and checks the CRC-32 and the
    // uncompressed size; returns the number of bytes written. More bytes
    // than the size stop at the first block past it; either mismatch raises
    // format::crc_exception.
    std::uint64_t extract(stream::input& source, stream::output& target);

private:
    const local_header* header_;
    traditional_cipher cipher_;
    encryption_header encryption_{cipher_};
    aes_cipher aes_;
    std::string password_;
    std::unique_ptr<inflater>* inflater_;
};

}  // namespace format::zip
