// The host build's file calls: POSIX with the behaviour of the Windows
// functions the win32 build uses. Share modes have no POSIX counterpart and
// are not imitated; the creation time cannot be set and is ignored. Of the
// attribute bits only "directory" and "read-only" (no write permission)
// have a meaning here. Paths
// arrive as wide text joined with backslashes, as Windows takes them; here
// they become UTF-8 with slashes.
#include "foundation/yo/system_file.h"

#include "foundation/any/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yo::system_file {

const bool names_ignore_case = false;

namespace {

int fd(handle h) { return int(h); }

// Host file names are UTF-8.
std::string native(const wchar_t* path) {
    std::string result = any::utf8::encode(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

timespec to_timespec(const time* t) {
    if (t == nullptr)
        return timespec{0, UTIME_OMIT};
    // The file-time scale counts 100 ns from 1601; POSIX counts from 1970.
    std::int64_t ticks = std::int64_t(t->ticks() - time::unix_epoch);
    std::int64_t seconds = ticks / 10000000;
    std::int64_t rest = ticks % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    return timespec{time_t(seconds), long(rest * 100)};
}

}  // namespace

handle open(const wchar_t* path, mode how) {
    int flags = O_CLOEXEC;
    switch (how) {
    case mode::read:
        flags |= O_RDONLY;
        break;
    case mode::read_write:
        flags |= O_RDWR;
        break;
    case mode::create_new:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    case mode::create_always:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int opened;
    do
        opened = ::open(native(path).c_str(), flags, 0666);
    while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return invalid_handle;
    // A directory is not a file to open, as on Windows.
    struct stat info;
    if (fstat(opened, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(opened);
        errno = EISDIR;
        return invalid_handle;
    }
    return opened;
}

handle standard_handle(standard which) {
    int id = which == standard::input ? STDIN_FILENO : which == standard::output ? STDOUT_FILENO : STDERR_FILENO;
    return fcntl(id, F_GETFD) == -1 ? invalid_handle : id;
}

bool close(handle h) { return ::close(fd(h)) == 0; }

bool is_char_device(handle h) {
    struct stat info;
    return fstat(fd(h), &info) == 0 && S_ISCHR(info.st_mode);
}

bool read(handle h, void* buffer, std::uint32_t count, std::uint32_t& done) {
    ssize_t n;
    do
        n = ::read(fd(h), buffer, count);
    while (n < 0 && errno == EINTR);
    done = n < 0 ? 0 : std::uint32_t(n);
    return n >= 0;
}

bool write(handle h, const void* buffer, std::uint32_t count) {
    // A file write is complete on Windows; POSIX may stop short.
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::write(fd(h), bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= std::uint32_t(n);
    }
    return true;
}

bool size(handle h, std::uint64_t& size) {
    struct stat info;
    if (fstat(fd(h), &info) != 0)
        return false;
    size = std::uint64_t(info.st_size);
    return true;
}

bool position(handle h, std::uint64_t& position) {
    off_t at = lseek(fd(h), 0, SEEK_CUR);
    position = std::uint64_t(at);
    return at >= 0;
}

bool set_position(handle h, std::uint64_t position) { return lseek(fd(h), off_t(position), SEEK_SET) >= 0; }

bool set_end(handle h) {
    off_t at = lseek(fd(h), 0, SEEK_CUR);
    return at >= 0 && ftruncate(fd(h), at) == 0;
}

bool flush(handle h) { return fsync(fd(h)) == 0; }

bool remove_file(const wchar_t* path) { return unlink(native(path).c_str()) == 0; }

bool move_replacing(const wchar_t* from, const wchar_t* to) {
    return rename(native(from).c_str(), native(to).c_str()) == 0;
}

bool move_new(const wchar_t* from, const wchar_t* to) {
    // A hard link fails where the name is taken, which rename would
    // overwrite; the old name then goes.
    if (link(native(from).c_str(), native(to).c_str()) != 0)
        return false;
    unlink(native(from).c_str());
    return true;
}

bool attributes(const wchar_t* path, bool& directory) {
    struct stat info;
    bool found = stat(native(path).c_str(), &info) == 0;
    directory = found && S_ISDIR(info.st_mode);
    return found;
}

bool is_link(const wchar_t* path) {
    struct stat info;
    return lstat(native(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

namespace {
constexpr std::uint32_t read_only = 0x01, directory_bit = 0x10, normal = 0x80;
constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;
}  // namespace

bool get_attributes(const wchar_t* path, std::uint32_t& attributes) {
    struct stat info;
    if (stat(native(path).c_str(), &info) != 0)
        return false;
    attributes = (S_ISDIR(info.st_mode) ? directory_bit : 0) | ((info.st_mode & S_IWUSR) ? 0 : read_only);
    if (attributes == 0)
        attributes = normal;
    return true;
}

bool set_attributes(const wchar_t* path, std::uint32_t attributes) {
    const std::string name = native(path);
    struct stat info;
    if (stat(name.c_str(), &info) != 0)
        return false;
    // A read-only folder on Windows still takes new files; here it would
    // not, so folders keep their permissions.
    if (S_ISDIR(info.st_mode))
        return true;
    const mode_t mode = info.st_mode & 07777;
    const mode_t wanted = (attributes & read_only) ? mode & ~write_bits : (mode & S_IWUSR) ? mode : mode | S_IWUSR;
    return wanted == mode || chmod(name.c_str(), wanted) == 0;
}

bool create_directory(const wchar_t* path) { return mkdir(native(path).c_str(), 0777) == 0; }

bool remove_directory(const wchar_t* path) { return rmdir(native(path).c_str()) == 0; }

bool is_empty_directory(const wchar_t* path) {
    DIR* folder = opendir(native(path).c_str());
    if (!folder)
        return false;
    bool empty = true;
    while (const dirent* entry = readdir(folder))
        if (std::string_view name = entry->d_name; name != "." && name != "..") {
            empty = false;
            break;
        }
    closedir(folder);
    return empty;
}

bool set_times(const wchar_t* path, const time* creation, const time* last_write, const time* last_access) {
    (void)creation;
    timespec times[2] = {to_timespec(last_access), to_timespec(last_write)};
    return utimensat(AT_FDCWD, native(path).c_str(), times, 0) == 0;
}

bool set_handle_times(handle h, const time* creation, const time* last_write, const time* last_access) {
    (void)creation;
    timespec times[2] = {to_timespec(last_access), to_timespec(last_write)};
    return futimens(fd(h), times) == 0;
}

void set_closed_handle_error() { errno = EBADF; }

}  // namespace yo::system_file
