/*
 * Keeps the recipient list in memory as CAddressEntry values, read from the book file on
 * construction and written back by Save. Load hands the raw bytes to ParseAddressBook, and Save
 * writes the same big-endian layout through CByteStream. Record, Touch and Remove change the
 * entries, and each sets the changed flag that Save clears on success. SharedAddressBook holds the
 * one instance the auto-completion lists use. RecordRecipients makes a separate instance over the
 * same file, so the two objects do not share entries.
 */
#include "builder/panels/address_book.h"

#include <algorithm>

#include "builder/framework/byte_stream.h"
#include "builder/framework/files.h"
#include "builder/framework/owner.h"
#include "builder/framework/profile.h"
#include "foundation/any/ascii.h"

namespace {

// Equal ignoring ASCII case, or one of the two absent.
bool Matches(const std::string& stored, const std::string& given) {
    return stored.empty() || given.empty() || EqualsAsciiNoCase(stored, given);
}

}  // namespace

// With no profile folder the path is empty, and Save then returns without writing anything.
CAddressBook::CAddressBook() : CAddressBook(ProfileFolder().empty() ? "" : ProfileFolder() + "\\E-Mail Address Book") {}

CAddressBook::CAddressBook(std::string path) : m_path(std::move(path)) { Load(); }

void CAddressBook::Load() {
    m_entries.clear();
    m_changed = false;
    if (!IsFile(m_path))
        return;
    CByteStream in;
    if (!in.OpenFile(m_path.c_str(), CByteStream::ReadAccess))
        return;
    std::vector<std::uint8_t> data;
    try {
        // Reading is capped at kAddressBookMaxBytes, so a larger file is parsed only up to that
        // size. A CStepException from Read leaves the book empty, because m_entries was cleared
        // first.
        data.resize(std::min<std::size_t>(in.Size(), kAddressBookMaxBytes));
        in.Read(data.data(), std::uint32_t(data.size()));
    } catch (const CStepException&) {
        return;
    }
    m_entries = ParseAddressBook(data.data(), data.size());
}

void CAddressBook::Save() {
    if (m_path.empty())
        return;
    // Sorting by lastUse ascending and erasing from the front keeps the newest 500. For example,
    // with 503 entries the 3 oldest go. The stable sort keeps book order among equal stamps, and
    // it also reorders the entries that remain.
    if (m_entries.size() > max_entries) {
        // Oldest first, then the oldest go: the entries in use stay.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const CAddressEntry& a, const CAddressEntry& b) { return a.lastUse < b.lastUse; });
        m_entries.erase(m_entries.begin(), m_entries.end() - std::ptrdiff_t(max_entries));
    }
    CByteStream out;
    if (!out.OpenFile(m_path.c_str(), CByteStream::WriteAccess))
        return;
    try {
        out.WriteU16(version);
        // The count fits in a u16 because the trimming above leaves at most 500 entries.
        out.WriteU16(std::uint16_t(m_entries.size()));
        for (const CAddressEntry& entry : m_entries) {
            // Cut to 255 characters so the length byte WritePString writes can hold the length.
            out.WritePString(entry.name.substr(0, 255).c_str());
            out.WritePString(entry.address.substr(0, 255).c_str());
            out.WriteU32(entry.lastUse);
            out.WriteU32(entry.uses);
        }
    } catch (const CStepException& error) {
        // A failed write returns before m_changed is cleared, so the book still counts as changed.
        MessageBoxA(g_mainWindow, error.Text().c_str(), "SEA Warning", MB_OK);
        return;
    }
    m_changed = false;
}

// Matches needs a case-insensitive equality or an empty side, and the first matching entry wins.
// Example: stored "Ann Lee"/"ann@x" and Record("ann lee", ""). The name compare is case-sensitive
// and differs, so the name becomes "ann lee". The empty address compares equal at length 0, so
// "ann@x" stays.
void CAddressBook::Record(const std::string& name, const std::string& address) {
    m_changed = true;
    for (CAddressEntry& entry : m_entries) {
        if (!Matches(entry.name, name) || !Matches(entry.address, address))
            continue;
        // A shorter form of what the book holds does not replace it.
        if (entry.name.compare(0, name.size(), name) != 0)
            entry.name = name;
        if (entry.address.compare(0, address.size(), address) != 0)
            entry.address = address;
        entry.lastUse = Now();
        ++entry.uses;
        return;
    }
    m_entries.push_back({name, address, Now(), 1});
}

void CAddressBook::Touch(std::size_t index) {
    if (index >= m_entries.size())
        return;
    m_entries[index].lastUse = Now();
    ++m_entries[index].uses;
    m_changed = true;
}

void CAddressBook::Remove(std::size_t index) {
    if (index >= m_entries.size())
        return;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
    m_changed = true;
}

// Example: year 4 past 2000, month 3, day 15 gives 4*500 + 3*35 + 15 = 2120 in the high half.
// 14:30 gives 870 in the low half. Since month*35 + day is at most 451, which is below 500, later
// days of a year always give larger stamps until the high half wraps at 65536.
std::uint32_t CAddressBook::Stamp(const SYSTEMTIME& time) {
    std::uint32_t day = std::uint32_t(time.wMonth) * 35 + time.wDay;
    if (time.wYear >= 2000)
        day += std::uint32_t(time.wYear - 2000) * 500;
    return (day & 0xFFFF) << 16 | (std::uint32_t(time.wHour) * 60 + time.wMinute);
}

std::uint32_t CAddressBook::Now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Stamp(now);
}

CAddressBook& SharedAddressBook() {
    static CAddressBook book;
    return book;
}

// Record sets the changed flag for every recipient, so any non-empty list leads to a save. An
// empty list writes nothing.
void RecordRecipients(const std::vector<settings::email_recipient>& recipients) {
    CAddressBook book;
    for (const settings::email_recipient& recipient : recipients)
        book.Record(recipient.name, recipient.address);
    if (book.Changed())
        book.Save();
}
