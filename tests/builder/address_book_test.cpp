// The e-mail address book in process: its file, the matching rule of
// Record, the 500-entry limit, and which entries the auto-completion list
// offers for a typed text.
#include <gtest/gtest.h>

#include "builder/panels/address_book.h"
#include "builder/panels/auto_complete.h"
#include "tests/builder/address_book_file.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

// Each test passes its own name, so its book file goes into the harness work folder for that name;
// a backslash joins the Windows path.
std::string book_path(const std::string& test) { return work_folder(test) + "\\E-Mail Address Book"; }

// Writes a version-1 book with an empty name and an empty address among its entries and checks
// that every field reads back. Changed stays false after loading and turns true after Remove; Save
// then writes the two remaining entries in their order.
TEST(AddressBook, FileRoundTrip) {
    const std::string path = book_path("book round trip");
    const std::vector<CAddressEntry> entries = {
        {"Pat Smith", "pat@example.com", 0x2A1B0300, 3}, {"", "nameless@example.com", 7, 1}, {"No Address", "", 9, 2}};
    write_file(path, book_file(1, entries));
    CAddressBook book(path);
    ASSERT_EQ(book.Entries().size(), 3u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(book.Entries()[i].name, entries[i].name) << i;
        EXPECT_EQ(book.Entries()[i].address, entries[i].address) << i;
        EXPECT_EQ(book.Entries()[i].lastUse, entries[i].lastUse) << i;
        EXPECT_EQ(book.Entries()[i].uses, entries[i].uses) << i;
    }
    EXPECT_FALSE(book.Changed());
    book.Remove(1);
    EXPECT_TRUE(book.Changed());
    book.Save();
    // Only the leading bytes are compared, as many as the expected two-entry book holds, so
    // nothing the save may put after them is checked.
    EXPECT_EQ(read_file(path).substr(0, book_file(1, {entries[0], entries[2]}).size()),
              book_file(1, {entries[0], entries[2]}));
}

// A version-2 header, a file one byte short and an empty file each load as an empty book. A later
// Record and Save must then write a file that loads with one entry.
TEST(AddressBook, ForeignOrDamagedFilesGiveAnEmptyBook) {
    const std::string full = book_file(1, {{"Pat", "pat@x", 1, 1}});
    struct file_case {
        const char* reason;
        std::string bytes;
    } cases[] = {
        {"version 2 is a later format", book_file(2, {{"Pat", "pat@x", 1, 1}})},
        {"a short file", full.substr(0, full.size() - 1)},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        // Every case uses the same path, so each case overwrites the file the previous case saved.
        const std::string path = book_path("book foreign");
        write_file(path, c.bytes);
        CAddressBook book(path);
        EXPECT_TRUE(book.Entries().empty()) << c.reason;
        // The next save replaces the file with the book's own.
        book.Record("Lee", "lee@x");
        book.Save();
        EXPECT_EQ(CAddressBook(path).Entries().size(), 1u) << c.reason;
    }
    EXPECT_TRUE(CAddressBook(book_path("book missing")).Entries().empty()) << "no file at all";
}

// The stored entry starts with 3 uses and last use 5. A match adds one use (4) and keeps the entry
// in place. A typed name or address in other letter case replaces the stored text, and an empty
// name or address matches any. A different address appends a second entry with 1 use and leaves
// the first at 3.
TEST(AddressBook, RecordUpdatesTheMatchingEntry) {
    struct record_case {
        const char* reason;
        std::string name, address;
        std::size_t entries;  // afterwards
        std::string stored_name, stored_address;  // of the first entry
        std::uint32_t uses;
    } cases[] = {
        {"same address, name in other case: updated", "pat smith", "PAT@example.com", 1, "pat smith",
         "PAT@example.com", 4},
        {"the same texts", "Pat Smith", "pat@example.com", 1, "Pat Smith", "pat@example.com", 4},
        {"an absent name matches any", "", "pat@example.com", 1, "Pat Smith", "pat@example.com", 4},
        {"an absent address matches any", "Pat Smith", "", 1, "Pat Smith", "pat@example.com", 4},
        {"another address: a new entry", "Pat Smith", "pat@work.example", 2, "Pat Smith", "pat@example.com", 3},
    };
    for (const auto& c : cases) {
        const std::string path = book_path("book record");
        write_file(path, book_file(1, {{"Pat Smith", "pat@example.com", 5, 3}}));
        CAddressBook book(path);
        book.Record(c.name, c.address);
        EXPECT_TRUE(book.Changed()) << c.reason;
        ASSERT_EQ(book.Entries().size(), c.entries) << c.reason;
        EXPECT_EQ(book.Entries()[0].name, c.stored_name) << c.reason;
        EXPECT_EQ(book.Entries()[0].address, c.stored_address) << c.reason;
        EXPECT_EQ(book.Entries()[0].uses, c.uses) << c.reason;
        // The recorded entry is the last one: the updated single entry, or the appended one. Its
        // last use is the current time's stamp, which must exceed the stored 5.
        const CAddressEntry& used = book.Entries().back();
        EXPECT_GT(used.lastUse, 5u) << c.reason << ": used now";
        if (c.entries == 2) {
            EXPECT_EQ(used.uses, 1u) << c.reason;
        }
    }
}

// 502 loaded entries plus one recorded make 503, and the save keeps 500. The three with the lowest
// last use go: entry 250 (0), entry 251 (1) and entry 0 (0 + 2 = 2).
TEST(AddressBook, TheMostRecentlyUsed500AreKept) {
    const std::string path = book_path("book limit");
    std::vector<CAddressEntry> entries;
    for (std::uint32_t i = 0; i < 502; ++i) {
        // Last uses out of order: 0 and 1 (entries 250 and 251) are the oldest.
        const std::uint32_t use = i == 250 ? 0 : i == 251 ? 1 : i + 2;
        entries.push_back({"Name " + std::to_string(i), "a" + std::to_string(i) + "@x", use, 1});
    }
    write_file(path, book_file(1, entries));
    CAddressBook book(path);
    book.Record("Newest", "newest@x");
    book.Save();
    const CAddressBook saved(path);
    ASSERT_EQ(saved.Entries().size(), 500u);
    for (const CAddressEntry& entry : saved.Entries()) {
        EXPECT_NE(entry.name, "Name 250");
        EXPECT_NE(entry.name, "Name 251");
        EXPECT_NE(entry.name, "Name 0") << "the third oldest goes too";
    }
    EXPECT_EQ(saved.Entries().back().name, "Newest") << "oldest first: the newest is last";
}

// The upper half is (year - 2000) * 500 + month * 35 + day, and the lower half is hour * 60 +
// minute. For example, 2002-03-05 14:07 gives 1110 and 847. For 1999 the year adds nothing, and
// 2131-01-01 sums to 65536, which wraps to 0.
TEST(AddressBook, LastUseStamp) {
    struct stamp_case {
        WORD year, month, day, hour, minute;
        std::uint32_t stamp;
    } cases[] = {
        {2002, 3, 5, 14, 7, std::uint32_t(2 * 500 + 3 * 35 + 5) << 16 | (14 * 60 + 7)},
        {1999, 12, 31, 23, 59, std::uint32_t(12 * 35 + 31) << 16 | (23 * 60 + 59)},
        {2131, 1, 1, 0, 0, std::uint32_t((131 * 500 + 35 + 1) % 65536) << 16},
    };
    for (const auto& c : cases) {
        SYSTEMTIME time{};
        time.wYear = c.year;
        time.wMonth = c.month;
        time.wDay = c.day;
        time.wHour = c.hour;
        time.wMinute = c.minute;
        EXPECT_EQ(CAddressBook::Stamp(time), c.stamp) << c.year;
    }
}

// By name, the text must begin some word of the name, ignoring case, so "Osmium" does not match
// "smi". Results come sorted without regard to case: with an empty address text all four are
// found, and SMITHY@ comes after pat@.
TEST(AddressBook, AutoCompletionMatches) {
    const std::string path = book_path("book matches");
    write_file(path, book_file(1, {{"Pat Smith", "pat@example.com", 1, 1},
                                   {"Osmium Labs", "lab@osmium.example", 2, 1},
                                   {"smithy", "SMITHY@forge.example", 3, 1},
                                   {"Anna Smithers", "anna@example.com", 4, 1}}));
    const CAddressBook book(path);
    struct match_case {
        const char* reason;
        bool by_name;
        std::string text;
        std::vector<std::size_t> found;  // sorted by name or address
    } cases[] = {
        {"a later word begins with it; inside a word is no match", true, "smi", {3, 0, 2}},
        {"letter case is ignored", true, "SMITH", {3, 0, 2}},
        {"the first word", true, "pat", {0}},
        {"an address prefix in other case", false, "smithy@", {2}},
        {"addresses sorted", false, "", {3, 1, 0, 2}},
        {"nothing", true, "zz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAutoCompleteList::Find(book, c.by_name, c.text), c.found) << c.reason;
}

}  // namespace
