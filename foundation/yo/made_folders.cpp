#include "foundation/yo/made_folders.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/yo/system_file.h"

namespace yo::made_folders {

namespace {

// Folders and names are known by 64-bit hashes of their folded paths, in
// one open-addressed table (no text is kept, for the stubs' size): a
// name's hash is its path's, a made folder's is its path's with a mark
// flipped in. Two names sharing a hash only send a check to the system;
// a name and a folder sharing one lie beyond any practical chance.
std::unique_ptr<std::uint64_t[]> known;  // 0: a free slot
std::size_t known_size = 0;  // a power of two, or 0 when nothing is known
std::size_t known_count = 0;
constexpr std::uint64_t folder_mark = 0x8000000000000001u;

constexpr std::uint64_t hash_start = 0xCBF29CE484222325u;  // 64-bit FNV-1a
void mix(std::uint64_t& h, wchar_t c) { h = (h ^ std::uint64_t(c)) * 0x100000001B3u; }

// Folds one component into the hash as the system matches it (ASCII
// letters without case where the system ignores it); false when the record cannot be sure how the
// system matches it. A short name has a "~"; the layer's own temporary
// names start with a dot, which no short name does. An empty component
// (an absolute path's root) stands for itself.
bool fold(std::uint64_t& h, const std::wstring& name) {
    mix(h, L'\\');
    if (name.empty())
        return true;
    if (name.back() == L'.' || name.back() == L' ' || (name[0] != L'.' && name.find(L'~') != std::wstring::npos) ||
        is_device_name(name))
        return false;
    for (wchar_t c : name) {
        if (c >= 0x80)
            return false;
        mix(h, system_file::names_ignore_case && c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c);
    }
    return true;
}

// The hashes of the path's folder and of the path itself; false when a
// component is not plain or the last one is empty.
bool hashes(const path& where, std::uint64_t& folder, std::uint64_t& whole) {
    const std::vector<any::string>& parts = where.components();
    if (parts.empty() || parts.back().empty())
        return false;
    folder = hash_start;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        if (!fold(folder, parts[i].wide()))
            return false;
    whole = folder;
    return fold(whole, parts.back().wide());
}

// The slot that holds the hash, or the free slot where it belongs.
std::uint64_t& slot(std::uint64_t h) {
    const std::size_t mask = known_size - 1;
    std::size_t i = std::size_t(h) & mask;
    while (known[i] != 0 && known[i] != h)
        i = (i + 1) & mask;
    return known[i];
}

bool contains(std::uint64_t h) { return known_size && slot(h ? h : 1) != 0; }

void add(std::uint64_t h) {
    h = h ? h : 1;
    if (2 * (known_count + 1) > known_size) {
        const std::size_t old_size = known_size;
        known_size = old_size ? 2 * old_size : 512;
        std::unique_ptr<std::uint64_t[]> old = std::exchange(known, std::make_unique<std::uint64_t[]>(known_size));
        for (std::size_t i = 0; i < old_size; ++i)
            if (old[i])
                slot(old[i]) = old[i];
    }
    std::uint64_t& at = slot(h);
    if (at == 0) {
        at = h;
        ++known_count;
    }
}

void forget_all() {
    known.reset();
    known_size = known_count = 0;
}

}  // namespace

void made(const path& folder) {
    creating(folder);
    // A folder made again may keep names from its first life; they only
    // send their checks to the system.
    std::uint64_t parent, whole;
    if (hashes(folder, parent, whole))
        add(whole ^ folder_mark);
}

void creating(const path& where) {
    if (!known_size)
        return;
    std::uint64_t folder, whole;
    if (!hashes(where, folder, whole))
        forget_all();
    else if (contains(folder ^ folder_mark))
        add(whole);
}

// Removing is rare (a folder that stayed empty, at the end): everything is
// forgotten rather than the table taught to delete.
void removing(const path&) { forget_all(); }

state lookup(const path& where) {
    std::uint64_t folder, whole;
    if (!known_size || !hashes(where, folder, whole))
        return state::unknown;
    if (contains(whole ^ folder_mark))
        return state::present;
    return contains(folder ^ folder_mark) && !contains(whole) ? state::absent : state::unknown;
}

}  // namespace yo::made_folders
