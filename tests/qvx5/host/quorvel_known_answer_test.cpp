// Quorvel streams from outside our C++: tests/fixtures/quorvel_writer.py
// is a second writer, written from the format's description with its own
// arithmetic coder, block sort and tables. Our encoder and decoder share
// their model, so a mistake made the same way on both sides passes every
// round trip; here the decoder must read streams it had no part in making
// (several blocks, every selector, long runs, randomised blocks, bytes
// after the stream's end, no block at all). Host only: the streams are
// made beside the other test archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/un/exception.h"
#include "tests/qvx5/quorvel_decode.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

bytes read_file(const fs::path& p) {
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
    return test_support::file_bytes(p);
}

TEST(QuorvelKnownAnswers, StreamsOfAnIndependentWriterDecode) {
    const fs::path folder = fs::path(TOLVEX_FIXTURES) / "quorvel";
    for (const char* name : {"text", "bytes", "randomised", "padded", "empty"}) {
        const bytes stream = read_file(folder / (std::string(name) + ".quorvel"));
        const bytes plain = read_file(folder / (std::string(name) + ".plain"));
        algorithm::quorvel::decompressor decoder;
        try {
            EXPECT_EQ(qvx5_test::quorvel_decode(stream, decoder), plain) << name;
        } catch (const un::exception& e) {
            ADD_FAILURE() << name << ": " << e.message();
        }
    }
}

}  // namespace
