// The BZip2 decoder on raw streams that the bzip2 program writes at test
// time, compared byte for byte with what went in; then damage: every
// single-byte change of a small stream and every truncation ends in the
// decoder's own error (or, for bits no decoder reads, the same bytes), and
// damaged entries of the methods' archives never leave a file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/transforms.h"
#include "foundation/stream/vector_output.h"
#include "foundation/un/exception.h"
#include "foundation/yo/item.h"
#include "tests/support/extract.h"
#include "tests/support/file_bytes.h"
#include "zip/algorithm/bzip2/decompressor.h"
#include "zip/format/zip/archive.h"

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

namespace {

const fs::path fixtures = TOLVEX_FIXTURES;
const fs::path scratch = fs::path(TOLVEX_BINARY_DIR) / "tests/zip/scratch/bzip2";

bytes read_file(const fs::path& p) {
    return test_support::file_bytes(p);
}

void write_file(const fs::path& p, const bytes& data) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The bzip2 program's stream of `data` at a block size of level × 100 kB.
bytes bzip2_of(const bytes& data, int level) {
    fs::create_directories(scratch);
    const fs::path plain = scratch / "plain";
    write_file(plain, data);
    const std::string command = "bzip2 -c -" + std::to_string(level) + " '" + plain.string() + "' > '" +
                                (scratch / "packed").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(scratch / "packed");
}

// Decodes as the item reader does (the transform with its buffers); the
// decoder's error as "where: what", or "" on success.
std::string decode(algorithm::bzip2::decompressor& decoder, const bytes& compressed, bytes& out) {
    out.clear();
    stream::memory_input in(stream::block(compressed.data(), compressed.size()));
    stream::vector_output sink(out, 0);
    stream::decompress_transform transform(decoder, 65536, 65536);
    try {
        transform.process_full(in, sink);
    } catch (const algorithm::exception& e) {
        return e.where() + ": " + e.what();
    }
    return "";
}

bytes pattern(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    bytes b(n);
    for (auto& c : b)
        c = std::uint8_t("abcdefgh  \n"[rng() % 11]);
    return b;
}

const std::string where = "algorithm::bzip2::decompressor: ";

TEST(BZip2, StreamsOfTheBzip2ProgramDecodeByteForByte) {
    const bytes mixed = read_file(fixtures / "methods/mixed.bin");
    const bytes runs = read_file(fixtures / "methods/runs.bin");
    struct stream_case {
        const char* why;
        bytes data;
        int level;
    } cases[] = {
        {"empty: a stream of no blocks", {}, 9},
        {"one byte", {'x'}, 9},
        {"several blocks of 900 kB", mixed, 9},
        {"twelve blocks of 100 kB", mixed, 1},
        {"runs of every awkward length (the run-length stage)", runs, 9},
        {"one byte 2 MB long: runs of the run-length stage's longest", bytes(2000000, 'z'), 9},
        {"all 256 byte values", [] {
             bytes b;
             for (int i = 0; i < 100000; ++i)
                 b.push_back(std::uint8_t(i * 7 + i / 256));
             return b;
         }(), 5},
    };
    algorithm::bzip2::decompressor decoder;  // one for all, as an archive keeps one
    for (const auto& c : cases) {
        bytes out;
        EXPECT_EQ(decode(decoder, bzip2_of(c.data, c.level), out), "") << c.why;
        EXPECT_TRUE(out == c.data) << c.why << ": " << out.size() << " bytes of " << c.data.size();
    }
}

TEST(BZip2, StreamsOneAfterAnotherDecodeInTurn) {
    const bytes first = pattern(300000, 1);
    const bytes second = pattern(5000, 2);
    bytes both = bzip2_of(first, 1);
    const bytes more = bzip2_of(second, 9);
    both.insert(both.end(), more.begin(), more.end());
    bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    algorithm::bzip2::decompressor decoder;
    bytes out;
    EXPECT_EQ(decode(decoder, both, out), "");
    EXPECT_TRUE(out == expected);
}

TEST(BZip2, DamageEndsInTheDecodersError) {
    const bytes data = pattern(3000, 3);
    const bytes good = bzip2_of(data, 9);
    algorithm::bzip2::decompressor decoder;
    bytes out;
    ASSERT_EQ(decode(decoder, good, out), "");
    // Every byte changed in turn: an error, or (bits no decoder reads, in
    // the last byte's padding) the same bytes.
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            bytes damaged = good;
            damaged[at] ^= flip;
            const std::string error = decode(decoder, damaged, out);
            if (error.empty())
                EXPECT_TRUE(out == data) << "byte " << at << " ^ " << int(flip) << " gave other bytes without error";
            else
                EXPECT_EQ(error.rfind(where, 0), 0u) << error;
        }
    }
    // Every truncation.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_EQ(decode(decoder, cut, out), where + "unexpected end of compressed data") << n << " bytes";
    }
    // The decoder is whole again after every failure.
    EXPECT_EQ(decode(decoder, good, out), "");
    EXPECT_TRUE(out == data);
}

TEST(BZip2, WhatIsRefusedSaysWhy) {
    algorithm::bzip2::decompressor decoder;
    bytes out;
    const bytes good = bzip2_of(pattern(1000, 4), 9);
    struct refusal {
        const char* why;
        std::size_t at;
        std::uint8_t value;
        std::string error;
    } cases[] = {
        {"no stream mark", 0, 'b', where + "not a BZip2 stream"},
        {"block size digit 0", 3, '0', where + "not a BZip2 stream"},
        {"a block's mark", 4, 0x30, where + "bad block header"},
        {"the block CRC", 12, std::uint8_t(good[12] ^ 0x10), where + "CRC checksum mismatch; output data is invalid"},
        {"the randomised flag (the byte after the CRC, its top bit)", 14, std::uint8_t(good[14] | 0x80),
         where + "randomised blocks are not supported"},
    };
    for (const auto& c : cases) {
        bytes damaged = good;
        damaged[c.at] = c.value;
        EXPECT_EQ(decode(decoder, damaged, out), c.error) << c.why;
    }
}

// A damaged entry of a real archive: the reader's error, and the file it
// was writing is gone.
TEST(BZip2, DamagedEntriesLeaveNoFile) {
    for (const char* archive : {"7zz_bzip2_methods.zip", "python_bzip2_methods.zip", "7zz_deflate64_methods.zip"}) {
        const bytes zip = read_file(fixtures / archive);
        // mixed.bin's data begins after its local header's name.
        const std::string name = "mixed.bin";
        const auto header = std::search(zip.begin(), zip.end(), name.begin(), name.end());
        ASSERT_NE(header, zip.end()) << archive;
        const std::size_t start = std::size_t(header - zip.begin()) + name.size() + 64;
        for (std::size_t offset : {std::size_t(0), std::size_t(5000), std::size_t(60000), std::size_t(200000)}) {
            bytes damaged = zip;
            damaged[start + offset] ^= 0x5A;
            const fs::path copy = scratch / "damaged.zip";
            const fs::path out = scratch / "damaged";
            fs::create_directories(scratch);
            write_file(copy, damaged);
            fs::remove_all(out);
            fs::create_directories(out);
            yo::file source(yo::path(any::string::from_system(copy.string())));
            source.data().open();
            format::zip::archive reader(source);
            yo::directory target(yo::path(any::string::from_system(out.string())));
            const std::string error = test_support::extraction_error(reader, target);
            source.data().close(false);
            EXPECT_NE(error, "") << archive << " at " << offset;
            EXPECT_FALSE(fs::exists(out / name)) << archive << " at " << offset << ": " << error;
        }
    }
}

}  // namespace
