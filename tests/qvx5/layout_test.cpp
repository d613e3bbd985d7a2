// docs/qvx5.md's example, byte for byte: what our writer makes of a folder
// holding one file, and what the reader makes of those bytes.
#include <gtest/gtest.h>

#include "tests/qvx5/extraction.h"
#include "tests/support/byte_builder.h"

namespace {

using namespace qvx5_test;
using test_support::byte_builder;
namespace qvx5 = format::qvx5;

constexpr std::uint32_t example_date = 0xDC661B40;  // 2021-03-04 05:06:08

// The example as the page lists it, field by field.
bytes documented_example() {
    byte_builder b;
    b.text("Packrite archive").text("2001");
    b.text(" Varrow Packrite archive, fixed identification text, rev 5").u8(0x0D).u8(0x0A).u8(0x1A).u8(0);
    b.u8(5).u8(0).u32be(287).u32be(100).u16be(2).u32be(100).u16be(0xA833);
    // "docs" at 100
    b.u32be(0xA5A5A5A5).u8(0).u8(0).u16be(52).u16be(0x0040).u32be(example_date).u32be(example_date);
    b.u32be(0).u32be(0).u32be(0).u16be(4).u16be(0x7CB9);
    b.u32be(152).u32be(0).u32be(0).u16be(0).text("docs");
    // "a.txt" at 152, its Windows header and its data
    b.u32be(0xA5A5A5A5).u8(3).u8(0).u16be(53).u16be(0).u32be(example_date).u32be(example_date);
    b.u32be(0).u32be(239).u32be(0).u16be(5).u16be(0xFA54);
    b.u32be(2).u32be(2).u16be(0xEEEF).u8(0).u8(0).u8(0).u8(0).text("a.txt");
    b.u8(0).u8(0).u16be(0x6AAB).u32be(0x20).u32be(0).u32be(0).u32be(0).u32be(0).u32be(0).u32be(0);
    b.text("hi");
    // the end-of-folder marker at 239
    b.u32be(0xA5A5A5A5).u8(0).u8(0).u16be(48).u16be(0x0040).u32be(0).u32be(0);
    b.u32be(0).u32be(0).u32be(0).u16be(0).u16be(0x58F0);
    b.u32be(0xFFFFFFFF).u32be(0).u32be(0).u16be(0);
    return b.bytes;
}

TEST(Qvx5Layout, TheDocumentedExample) {
    writer::item docs = plain_item("docs", example_date);
    const bytes made = qvx5_maker()
                           .folder(std::move(docs))
                           .file(windows_item("a.txt", 0x20, example_date), "hi")
                           .end()
                           .finish();
    const bytes expected = documented_example();
    ASSERT_EQ(expected.size(), 287u);
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i], expected[i]) << "offset " << i;

    ASSERT_EQ(extract(expected, "example"), "");
    EXPECT_EQ(read_back(test_folder("example"), "docs/a.txt"), "hi");
}

}  // namespace
