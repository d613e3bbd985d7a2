// The LZMA decompressor on the streams of the writers' archives
// (tests/fixtures/make_fixtures.py), taken out of their entries: where a
// stream ends (its marker, or the size given), cut-off and malformed
// streams, and the header of ZIP's method 14.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/transforms.h"
#include "foundation/un/exception.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_output.h"
#include "zip/algorithm/lzma/decompressor.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<std::uint8_t>;

const fs::path fixtures = TOLVEX_FIXTURES;
const std::string decompressor = "algorithm::lzma::decompressor exception: ";

bytes read_file(const fs::path& p) {
    return test_support::file_bytes(p);
}

// One entry of a fixture archive: its method-14 data, whether bit 1 says it
// ends with a marker, and the file it was made from.
struct lzma_entry {
    bytes data;
    bool end_marker = false;
    bytes original;
};

lzma_entry entry_of(const char* archive, const std::string& name) {
    const bytes zip = read_file(fixtures / archive);
    const auto u16 = [&](std::size_t p) { return unsigned(zip.at(p)) | unsigned(zip.at(p + 1)) << 8; };
    const auto u32 = [&](std::size_t p) { return u16(p) | std::uint32_t(u16(p + 2)) << 16; };
    std::size_t end = zip.size() - 22;
    while (u32(end) != 0x06054b50)
        --end;
    lzma_entry e;
    for (std::size_t p = u32(end + 16), i = 0; i < u16(end + 10); ++i) {
        const std::size_t name_length = u16(p + 28);
        if (std::string(zip.begin() + std::ptrdiff_t(p) + 46, zip.begin() + std::ptrdiff_t(p + 46 + name_length)) == name) {
            EXPECT_EQ(u16(p + 10), 14u) << archive << ": " << name;
            e.end_marker = (u16(p + 8) & 2) != 0;
            const std::size_t local = u32(p + 42);
            const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
            e.data.assign(zip.begin() + std::ptrdiff_t(data), zip.begin() + std::ptrdiff_t(data + u32(p + 20)));
            e.original = read_file(fixtures / "lzma" / name);
            return e;
        }
        p += 46 + name_length + u16(p + 30) + u16(p + 32);
    }
    ADD_FAILURE() << archive << " holds no " << name;
    return e;
}

struct decoded {
    bytes output;
    std::string error;  // as the stub would show it; empty on success
};

decoded decode(const bytes& data, std::uint64_t size, bool end_marker) {
    stream::memory_input in(stream::block(data.data(), data.size()));
    test_support::recording_output out;
    algorithm::lzma::decompressor lzma(size, end_marker);
    decoded r;
    try {
        stream::decompress_transform(lzma, 0, 0).process_full(in, out);
    } catch (const un::exception& e) {
        r.error = e.message();
    }
    r.output = std::move(out.data);
    return r;
}

TEST(Lzma, StreamsEndAtTheirMarkerOrAtTheSizeGiven) {
    const lzma_entry marked = entry_of("python_lzma.zip", "text.txt");
    const lzma_entry sized = entry_of("7zz_lzma_sized.zip", "text.txt");
    ASSERT_TRUE(marked.end_marker);
    ASSERT_FALSE(sized.end_marker);
    const std::uint64_t n = marked.original.size();
    const bytes head(marked.original.begin(), marked.original.end() - 1000);
    struct end_case {
        const bytes* data;
        std::uint64_t size;
        bool end_marker;
        const bytes* expected;
        std::string error;
        const char* why;
    } cases[] = {
        {&marked.data, n, true, &marked.original, "", "the marker ends it"},
        {&marked.data, algorithm::lzma::decoder::no_size, true, &marked.original, "",
         "the marker needs no size (the window is then the dictionary's)"},
        {&sized.data, n, false, &sized.original, "", "no marker: the size ends it"},
        {&marked.data, n - 1000, false, &head, "", "a size ends a stream before its marker"},
        {&marked.data, n + 1, false, &marked.original, decompressor + "bad data.",
         "a marker where the size says there is more"},
        {&sized.data, n + 1, false, &sized.original, decompressor + "unexpected end of compressed data.",
         "a size beyond the stream's end"},
    };
    for (const end_case& c : cases) {
        const decoded r = decode(*c.data, c.size, c.end_marker);
        EXPECT_EQ(r.error, c.error) << c.why;
        if (c.error.empty()) {
            EXPECT_TRUE(r.output == *c.expected) << c.why << ": " << r.output.size() << " bytes";
        }
    }
}

TEST(Lzma, CutStreamsEndWithTheTruncationError) {
    struct cut_case {
        const char* archive;
        const char* name;
    } streams[] = {
        {"7zz_lzma_sized.zip", "text.txt"},      // ends at its size
        {"python_lzma.zip", "noise.bin"},        // ends at its marker, mostly literals
        {"7zz_lzma_marker.zip", "zeros.bin"},    // a few bytes for a long run
        {"7zz_lzma_small_window.zip", "text.txt"},  // through a window of 4 KiB
    };
    for (const cut_case& s : streams) {
        const lzma_entry e = entry_of(s.archive, s.name);
        const std::size_t n = e.data.size();
        // Inside the method's header, right after it, inside the range
        // coder's first bytes, after them, halfway, the last byte missing.
        for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(8), std::size_t(9), std::size_t(12),
                                std::size_t(14), n / 2, n - 1}) {
            if (cut >= n)
                continue;
            const bytes part(e.data.begin(), e.data.begin() + std::ptrdiff_t(cut));
            EXPECT_EQ(decode(part, e.original.size(), e.end_marker).error,
                      decompressor + "unexpected end of compressed data.")
                << s.archive << " " << s.name << " cut to " << cut << " of " << n;
        }
    }
}

TEST(Lzma, MalformedHeadersAndStartsAreRefused) {
    const lzma_entry e = entry_of("7zz_lzma_sized.zip", "data/records.bin");
    struct header_case {
        std::size_t at;
        std::uint8_t value;
        std::string error;
        const char* why;
    } cases[] = {
        {2, 4, decompressor + "bad properties.", "four properties bytes"},
        {2, 6, decompressor + "bad properties.", "six properties bytes"},
        {3, 1, decompressor + "bad properties.", "a properties size above 255"},
        {4, 225, decompressor + "bad properties.", "lc, lp and pb beyond 8, 4 and 4: (4 * 5 + 4) * 9 + 8 is 224"},
        {4, 255, decompressor + "bad properties.", "the largest properties byte"},
        {9, 1, decompressor + "bad data.", "the range coder's first byte is not zero"},
        {0, 0xFF, "", "the writer's version is not read"},
        {1, 0xFF, "", "nor its second byte"},
    };
    for (const header_case& c : cases) {
        bytes data = e.data;
        data.at(c.at) = c.value;
        const decoded r = decode(data, e.original.size(), e.end_marker);
        EXPECT_EQ(r.error, c.error) << c.why;
        if (c.error.empty()) {
            EXPECT_TRUE(r.output == e.original) << c.why;
        }
    }
    // A code of all ones can never lie below the range.
    bytes ones = e.data;
    std::fill(ones.begin() + 10, ones.begin() + 14, 0xFF);
    EXPECT_EQ(decode(ones, e.original.size(), false).error, decompressor + "bad data.");
}

// The window is as large as the output can need: a dictionary of 4 GiB on a
// small entry costs what the entry needs and decodes all the same (the
// 32-bit stub could not have 4 GiB: tests/stub/win32/extraction_test.cpp);
// a distance beyond the window is refused, never read from outside it.
TEST(Lzma, TheWindowFollowsTheSizeNotTheDictionary) {
    lzma_entry e = entry_of("python_lzma.zip", "data/repeated.bin");  // 32 KiB repeated
    std::fill(e.data.begin() + 5, e.data.begin() + 9, 0xFF);
    decoded r = decode(e.data, e.original.size(), true);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.output == e.original);
    r = decode(e.data, 8192, true);
    EXPECT_EQ(r.error, decompressor + "bad data.") << "a stated size of 8 KiB, matches 32 KiB back";
}

}  // namespace
