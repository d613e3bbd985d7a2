// QVX5 names: which byte sequences decode to what, and which stop the
// extraction with which message.
#include "qvx5/algorithm/unicode/utf8_coder.h"

#include <gtest/gtest.h>

#include "foundation/un/exception.h"

namespace {

using algorithm::unicode::utf8_coder;

// Each case pairs raw UTF-8 bytes with the wide text decode must give. The four-byte case expects
// a surrogate pair where wchar_t is two bytes and one code point where it is wider, so it holds at
// either width.
TEST(Utf8Coder, DecodesCharactersOfOneToFourBytes) {
    struct decode_case {
        const char* why;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"ASCII is itself", "readme.txt", L"readme.txt"},
        {"two bytes: C3 A9 is U+00E9", "caf\xC3\xA9", L"caf\u00E9"},
        {"Greek, two bytes each", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", L"\u0391\u03B8\u03AE\u03BD\u03B1"},
        {"Japanese, three bytes each", "\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        {"beyond U+FFFF, four bytes, as writers make them today", "\xF0\x9F\x98\x80",
         sizeof(wchar_t) == 2 ? std::wstring(L"\xD83D\xDE00") : std::wstring(1, wchar_t(0x1F600))},
        {"an overlong \"/\" is no error but no \"/\" either", "a\xC0\xAF" "b", L"a\uFFFD" "b"},
        {"nor is a surrogate spelt on its own", "\xED\xA0\x80", L"\uFFFD"},
        {"an empty name", "", L""},
    };
    // The why text goes into the failure message, so a broken case names itself.
    for (const decode_case& c : cases)
        EXPECT_EQ(utf8_coder::decode(c.bytes).wide(), c.text) << c.why;
}

// Each case must make decode throw algorithm::exception, whose message is the coder's fixed
// prefix, then the case's what text, then a full stop.
TEST(Utf8Coder, MalformedNamesStopWithTheirMessage) {
    struct error_case {
        const char* why;
        std::string bytes;
        const char* what;
    } cases[] = {
        {"a wrong second byte of a pair", "\xC3\x41", "invalid character in a UTF8 pair"},
        {"a wrong second byte of a trio", "\xE6\x41\xA5", "invalid character in a UTF8 trio"},
        {"a wrong third byte of a trio", "\xE6\x97\x41", "invalid character in a UTF8 trio"},
        {"a pair cut off by the end", "ab\xC3", "unexpected end of string"},
        {"a trio cut off by the end", "\xE6\x97", "unexpected end of string"},
        {"a continuation byte cannot start a character", "\x80", "unexpected character"},
        {"nor can F8", "a\xF8", "unexpected character"},
        {"a wrong byte in a four-byte character", "\xF0\x9F\x41\x80", "unexpected character"},
    };
    for (const error_case& c : cases) {
        try {
            utf8_coder::decode(c.bytes);
            // Reached only when decode returned normally. That fails this case without stopping
            // the loop.
            ADD_FAILURE() << "accepted: " << c.why;
        } catch (const algorithm::exception& e) {
            // Only algorithm::exception is caught here, so an exception of any other type ends the
            // test.
            EXPECT_EQ(e.message(), std::string("algorithm::unicode::utf8_coder exception: ") + c.what + ".") << c.why;
        }
    }
}

TEST(Utf8Coder, EncodesWhatItDecodes) {
    // The text mixes two-byte, three-byte and one-byte characters, so encode must produce every
    // length that decode accepts.
    const any::string text(L"\u0391\u03B8\u03AE\u03BD\u03B1 \u65E5\u672C caf\u00E9");
    EXPECT_EQ(utf8_coder::decode(utf8_coder::encode(text)).wide(), text.wide());
}

}  // namespace
