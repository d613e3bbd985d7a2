// any::string conversions through the OEM code page (437 under a default
// Wine prefix, and the host's stand-in), un::exception and last errors.
#include "foundation/any/string.h"

#include <gtest/gtest.h>

#include "foundation/any/code_page.h"
#include "foundation/any/utf8.h"
#include "foundation/un/exception.h"
#include "foundation/yo/path.h"
#include "foundation/yo/system_error.h"

namespace {

// Narrow text is converted to Unicode on construction, and narrow() converts it back, so this
// round trip fails if two bytes share one character.
TEST(AnyString, OemBytesRoundTrip) {
    // Every byte of the page survives narrow -> Unicode -> narrow.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    any::string text(all);
    EXPECT_EQ(text.narrow(), all);
    // A name as a ZIP stores it: "Größe.txt" in code page 437.
    any::string name(std::string("Gr\x94\xE1" "e.txt"));
    EXPECT_EQ(name.wide(), L"Gr\u00F6\u00DFe.txt");
    // c_str() gives the narrow form, here the same OEM bytes the name was built from.
    EXPECT_EQ(std::string(name.c_str()), "Gr\x94\xE1" "e.txt");
}

// Names beyond both code pages (Greek, Japanese, a character beyond U+FFFF,
// which Windows holds as a surrogate pair) and the ill-formed input an
// archive may carry.
TEST(Utf8, DecodesEncodesAndRejectsIllFormedInput) {
    struct utf8_case {
        const char* reason;
        std::string bytes;
        bool valid;
        std::wstring wide;
    } cases[] = {
        {"ASCII", "a.txt", true, L"a.txt"},
        {"Latin", "na\xc3\xafve", true, L"na\u00efve"},
        {"Greek", "\xce\x95\xce\xbb", true, L"\u0395\u03bb"},
        {"Japanese", "\xe6\x97\xa5", true, L"\u65e5"},
                {"a lone continuation byte", "a\x80" "b", false, L"a\ufffd" L"b"},
        {"an overlong slash", "\xc0\xaf", false, L"\ufffd\ufffd"},
        {"an encoded surrogate", "\xed\xa0\x80", false, L"\ufffd\ufffd\ufffd"},
        {"cut short", "ab\xe6\x97", false, L"ab\ufffd\ufffd"},
        {"an OEM byte", "caf\x82", false, L"caf\ufffd"},
    };
    // Each case checks validity and decoding. Only well-formed cases are encoded back, because
    // replacement characters cannot restore the bytes they stand for.
    for (const auto& c : cases) {
        EXPECT_EQ(any::utf8::is_valid(c.bytes), c.valid) << c.reason;
        EXPECT_EQ(any::utf8::decode(c.bytes), c.wide) << c.reason;
        if (c.valid) {
            EXPECT_EQ(any::utf8::encode(c.wide), c.bytes) << c.reason << ": round trip";
        }
    }
    const std::wstring beyond = any::utf8::decode("\xf0\x9f\x93\x81");
    EXPECT_EQ(beyond.size(), sizeof(wchar_t) == 2 ? 2u : 1u) << "a surrogate pair where wide text is UTF-16";
    EXPECT_EQ(any::utf8::encode(beyond), "\xf0\x9f\x93\x81");
}

// Conversion to narrow text tries the OEM page first and falls back to an installed page rather
// than throwing.
TEST(AnyString, FallsBackToAnInstalledPage) {
    // The euro sign is not in the OEM page; a Western installed page has it.
    any::string euro(std::wstring(L"\u20AC5"));
    std::string narrow;
    ASSERT_NO_THROW(narrow = euro.narrow());
    // The euro sign becomes a single byte in the fallback page, followed by the '5', so the narrow
    // result has two bytes.
    EXPECT_EQ(narrow.size(), 2u);
    EXPECT_EQ(narrow[1], '5');
}

// Unrepresentable text raises an exception whose what() and where() are reported separately.
TEST(AnyString, UnrepresentableTextRaises) {
    // A lone surrogate has no form in any code page.
    any::string bad(std::wstring(1, wchar_t(0xD800)));
    try {
        bad.narrow();
        FAIL() << "no exception";
    } catch (const any::exception& e) {
        EXPECT_STREQ(e.what(), "cannot convert from Unicode");
        EXPECT_EQ(e.where(), "any::string");
    }
}

TEST(AnyString, EmptyAndCopies) {
    EXPECT_EQ(any::string().narrow(), "");
    EXPECT_EQ(any::string(std::string()).wide(), L"");
    any::string a(std::wstring(L"abc"));
    // The copy must be independent: appending to b's wide text leaves a unchanged.
    any::string b = a;
    b.wide() += L"d";
    EXPECT_EQ(a.narrow(), "abc");
    // narrow() reflects the edited wide text, so it is computed from the wide form when called.
    EXPECT_EQ(b.narrow(), "abcd");
}

TEST(AnyString, CodePageIdentifiers) {
    EXPECT_EQ(any::parse_code_page_id("437"), 437u);
    // A trailing blank does not stop the number from being read; an empty string gives 0.
    EXPECT_EQ(any::parse_code_page_id("1252 "), 1252u);
    EXPECT_EQ(any::parse_code_page_id("1a"), 20u);
    EXPECT_EQ(any::parse_code_page_id(""), 0u);
    EXPECT_FALSE(any::code_page_converter::instance().installed().empty());
}

TEST(FormatNumber, BasesAndPadding) {
    EXPECT_EQ(any::format_number(0), "0");
    EXPECT_EQ(any::format_number(109), "109");
    // 255 in base 16 is "ff", padded with zeros to width 4, giving "00ff".
    EXPECT_EQ(any::format_number(255, 16, 4), "00ff");
    EXPECT_EQ(any::format_number(35, 36), "z");
    // The width is only a minimum: 5 in base 2 is "101", three digits, and nothing is cut to fit
    // one.
    EXPECT_EQ(any::format_number(5, 2, 1), "101");
    // The largest 64-bit value needs all twenty decimal digits.
    EXPECT_EQ(any::format_number(~0ull), "18446744073709551615");
}

TEST(Exception, WhereWhatAndKinds) {
    try {
        throw format::crc_exception("CRC mismatch, data is invalid", "format::zip::item_reader");
    } catch (const format::exception& e) {
        // message() joins them as "<where> exception: <what>" and adds a final period.
        EXPECT_EQ(e.message(), "format::zip::item_reader exception: CRC mismatch, data is invalid.");
    }
    un::exception plain("w", "x");
    // Seen as a std::exception, what() gives the first argument alone, with no where and no added
    // period.
    EXPECT_STREQ(static_cast<const std::exception&>(plain).what(), "w");
}

TEST(LastError, BrokenPipeRaisesNothing) {
#ifdef _WIN32
    yo::set_last_system_error(109);
#else
    yo::set_last_system_error(EPIPE);
#endif
    // On both platforms the broken-pipe code makes throw_last_error return without throwing.
    EXPECT_NO_THROW(yo::throw_last_error(yo::path(std::string("x")), "cannot read", "yo::fork"));
}

TEST(LastError, MessageNamesPathCodeAndSystemText) {
    yo::set_last_system_error(5);
    std::string text = yo::last_system_error().text;
    // The system text is trimmed of trailing newlines and periods, because the message places it
    // after the code and ends with its own period.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    ASSERT_FALSE(text.empty());
    try {
        // The error is set again here because the text lookup and string work since the first call
        // could have changed it.
        yo::set_last_system_error(5);
        yo::throw_last_error(yo::path(std::string("C:/a/b.txt")), "cannot open", "yo::fork");
        FAIL() << "no exception";
    } catch (const yo::exception& e) {
        EXPECT_EQ(e.where(), "yo::fork");
        // Forward slashes in the path appear as backslashes in the quoted path, followed by "; ",
        // the code, and the trimmed text.
        EXPECT_EQ(std::string(e.what()), "cannot open \"C:\\a\\b.txt\"; 5 " + text);
    }
}

}  // namespace
