// CAddressBook: every e-mail recipient a Create has used, kept per user in
// the file "E-Mail Address Book" in the profile folder, so the E-Mail
// panel's grid can offer them while the creator types (CAutoCompleteList).
//
// The file, big-endian: version (u16, 1; a file of version 2 or more is not
// ours to read and counts as empty), count (u16), then per entry the name
// and the address (a length byte and the characters, 0 for none), the last
// use (u32, see Stamp) and the number of uses (u32). At most 500 entries are
// written: over that, the least recently used go.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builder/panels/address_book_format.h"
#include "settings/chunks.h"

class CAddressBook {
public:
    static constexpr std::size_t max_entries = 500;
    static constexpr std::uint16_t version = 1;

    // Loads the book from the profile folder (or from path, for tests).
    CAddressBook();
    explicit CAddressBook(std::string path);

    // Reads the whole file; a missing, short or foreign file gives an empty
    // book.
    void Load();
    // Writes the book, the most recently used 500 when there are more; a
    // file that cannot be written is reported to the creator.
    void Save();
    // Notes that the pair was used now: the entry it matches (names and
    // addresses equal ignoring ASCII case, an absent one matching any) is
    // updated, otherwise a new entry is added.
    void Record(const std::string& name, const std::string& address);
    // The entry was used again now (taken from the auto-completion list).
    void Touch(std::size_t index);
    void Remove(std::size_t index);

    const std::vector<CAddressEntry>& Entries() const { return m_entries; }
    bool Changed() const { return m_changed; }
    const std::string& Path() const { return m_path; }

    // The last-use stamp of a local time: high 16 bits ((year - 2000) * 500
    // + month * 35 + day) modulo 65536 (month * 35 + day before 2000), low
    // 16 bits hour * 60 + minute.
    static std::uint32_t Stamp(const SYSTEMTIME& time);
    static std::uint32_t Now();

private:
    std::string m_path;
    std::vector<CAddressEntry> m_entries;
    bool m_changed = false;
};

// The book the auto-completion lists share while the builder runs; loaded
// at first use.
CAddressBook& SharedAddressBook();

// What Create does with the recipients of an e-mail it accepted: each is
// recorded in the book, which is saved when that changed it.
void RecordRecipients(const std::vector<settings::email_recipient>& recipients);
