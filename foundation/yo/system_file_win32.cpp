/*
 * Implements the file seam with the Windows wide-character functions. Every path argument first
 * becomes a system_path, and a refused one fails the call before the system sees it, with
 * ERROR_INVALID_NAME as the last error. Handles are Windows HANDLE values carried in the integer
 * handle type. The size and position calls clear the last error first, because an all-ones result
 * alone does not show failure. set_times opens the path itself and hands the handle to
 * set_handle_times.
 */
#include "foundation/yo/system_file.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "foundation/yo/win32/system_path.h"

namespace yo::system_file {

const bool names_ignore_case = true;

namespace {

// The handle integer holds the HANDLE value unchanged, so the casts in both directions keep it.
HANDLE native(handle h) { return reinterpret_cast<HANDLE>(h); }

// FILETIME takes the low half first, then the high half, the same order as yo::time's fields.
FILETIME file_time(const time& t) { return FILETIME{t.low, t.high}; }

// SetFilePointer and GetFileSize return all ones both for failure and for a
// valid value; only the last error tells them apart.
bool succeeded(DWORD low, DWORD failure_value) { return low != failure_value || GetLastError() == NO_ERROR; }

}  // namespace

handle open(const wchar_t* path, mode how) {
    // The default is read and write access, no sharing and an existing file. mode::read narrows
    // this to read access and lets others read and write. read_write lets others only read. The
    // two create modes change only the disposition.
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = 0;
    DWORD disposition = OPEN_EXISTING;
    switch (how) {
    case mode::read:
        access = GENERIC_READ;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    case mode::read_write:
        share = FILE_SHARE_READ;
        break;
    case mode::create_new:
        disposition = CREATE_NEW;
        break;
    case mode::create_always:
        disposition = CREATE_ALWAYS;
        break;
    }
    const system_path name(path);
    if (name.refused())
        return invalid_handle;
    // INVALID_HANDLE_VALUE is all ones, which as an intptr_t is -1, equal to invalid_handle, so a
    // failed CreateFileW needs no translation.
    return reinterpret_cast<handle>(CreateFileW(name.c_str(), access, share, nullptr, disposition, 0, nullptr));
}

handle standard_handle(standard which) {
    DWORD id = which == standard::input ? STD_INPUT_HANDLE : which == standard::output ? STD_OUTPUT_HANDLE
                                                                                        : STD_ERROR_HANDLE;
    return reinterpret_cast<handle>(GetStdHandle(id));
}

bool close(handle h) { return CloseHandle(native(h)); }

bool is_char_device(handle h) { return GetFileType(native(h)) == FILE_TYPE_CHAR; }

bool read(handle h, void* buffer, std::uint32_t count, std::uint32_t& done) {
    DWORD got = 0;
    // On a synchronous handle, end of file is a success with got 0.
    BOOL ok = ReadFile(native(h), buffer, count, &got, nullptr);
    done = got;
    return ok;
}

bool write(handle h, const void* buffer, std::uint32_t count) {
    DWORD written = 0;
    return WriteFile(native(h), buffer, count, &written, nullptr);
}

bool size(handle h, std::uint64_t& size) {
    DWORD high = 0;
    // Without this reset a stale error would turn a valid size into a failure when its low half is
    // all ones. For example, 0x1FFFFFFFF bytes give low 0xFFFFFFFF and high 1.
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(native(h), &high);
    size = std::uint64_t(high) << 32 | low;
    return succeeded(low, INVALID_FILE_SIZE);
}

bool position(handle h, std::uint64_t& position) {
    LONG high = 0;
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(native(h), 0, &high, FILE_CURRENT);
    // high goes through DWORD so that a LONG with its top bit set is not sign-extended into the
    // upper 32 bits.
    position = std::uint64_t(DWORD(high)) << 32 | low;
    return succeeded(low, INVALID_SET_FILE_POINTER);
}

bool set_position(handle h, std::uint64_t position) {
    // SetFilePointer reads the low LONG and the high LONG together as one 64-bit offset. For
    // example, 0x180000000 is passed as high 1 and low 0x80000000.
    LONG high = LONG(position >> 32);
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(native(h), LONG(DWORD(position)), &high, FILE_BEGIN);
    return succeeded(low, INVALID_SET_FILE_POINTER);
}

bool set_end(handle h) { return SetEndOfFile(native(h)); }

bool flush(handle h) { return FlushFileBuffers(native(h)); }

bool remove_file(const wchar_t* path) {
    const system_path name(path);
    return !name.refused() && DeleteFileW(name.c_str());
}

bool move_replacing(const wchar_t* from, const wchar_t* to) {
    const system_path source(from), target(to);
    return !source.refused() && !target.refused() &&
           MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when the target name exists, and the resulting
// error is one system_error marks as exists.
bool move_new(const wchar_t* from, const wchar_t* to) {
    const system_path source(from), target(to);
    return !source.refused() && !target.refused() && MoveFileExW(source.c_str(), target.c_str(), 0);
}

namespace {

DWORD attributes_of(const wchar_t* path) {
    const system_path name(path);
    // A refused name yields the same value as a failed GetFileAttributesW, so callers test one
    // value.
    return name.refused() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
}

}  // namespace

bool attributes(const wchar_t* path, bool& directory) {
    const DWORD found = attributes_of(path);
    directory = found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
    return found != INVALID_FILE_ATTRIBUTES;
}

bool is_link(const wchar_t* path) {
    const DWORD found = attributes_of(path);
    if (found == INVALID_FILE_ATTRIBUTES || !(found & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Only a tag that stands for another name redirects (a symbolic link, a
    // junction); others (a file kept in the cloud, deduplicated data) are
    // the item itself. A tag that cannot be read is taken for a link.
    WIN32_FIND_DATAW found_data;
    const system_path name(path);
    // Without a wildcard, FindFirstFileW finds the path itself, and dwReserved0 then holds its
    // reparse tag.
    const HANDLE search = FindFirstFileW(name.c_str(), &found_data);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    FindClose(search);
    return IsReparseTagNameSurrogate(found_data.dwReserved0);
}

bool get_attributes(const wchar_t* path, std::uint32_t& attributes) {
    const DWORD found = attributes_of(path);
    // On failure the output still receives INVALID_FILE_ATTRIBUTES.
    attributes = found;
    return found != INVALID_FILE_ATTRIBUTES;
}

bool set_attributes(const wchar_t* path, std::uint32_t attributes) {
    const system_path name(path);
    return !name.refused() && SetFileAttributesW(name.c_str(), attributes);
}

bool create_directory(const wchar_t* path) {
    const system_path name(path);
    return !name.refused() && CreateDirectoryW(name.c_str(), nullptr);
}

bool remove_directory(const wchar_t* path) {
    const system_path name(path);
    return !name.refused() && RemoveDirectoryW(name.c_str());
}

bool is_empty_directory(const wchar_t* path) {
    WIN32_FIND_DATAW found;
    // The pattern is built before system_path, so the length rule counts the two added characters.
    const std::wstring every = std::wstring(path) + L"\\*";
    const system_path pattern(every.c_str());
    if (pattern.refused())
        return false;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool empty = true;
    // The loop stops at the first name other than . or ..; if the listing runs out first, empty
    // stays true.
    do
        empty = wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0;
    while (empty && FindNextFileW(search, &found));
    FindClose(search);
    return empty;
}

bool set_handle_times(handle h, const time* creation, const time* last_write, const time* last_access) {
    FILETIME c = creation ? file_time(*creation) : FILETIME{};
    FILETIME a = last_access ? file_time(*last_access) : FILETIME{};
    FILETIME w = last_write ? file_time(*last_write) : FILETIME{};
    // SetFileTime takes creation, access and write in that order, unlike this function's
    // parameters. A null pointer leaves that time unchanged, so the zero placeholders are never
    // passed.
    return SetFileTime(native(h), creation ? &c : nullptr, last_access ? &a : nullptr, last_write ? &w : nullptr);
}

bool set_times(const wchar_t* path, const time* creation, const time* last_write, const time* last_access) {
    // Backup semantics so that directories can be opened too.
    const system_path name(path);
    if (name.refused())
        return false;
    // Others may keep reading or writing the item while its times are set.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = set_handle_times(reinterpret_cast<handle>(h), creation, last_write, last_access);
    // The handle is closed whether or not the times were set.
    CloseHandle(h);
    return ok;
}

// This code is the one Windows reports for a call on a closed handle; the host build uses EBADF.
void set_closed_handle_error() { SetLastError(ERROR_INVALID_HANDLE); }

}  // namespace yo::system_file
