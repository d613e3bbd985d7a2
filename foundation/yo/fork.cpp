// yo::fork: every operation is one system call through the platform seam
// (system_file.h) plus the closed-fork rules; failures go through
// yo::throw_last_error with the fork's path.
#include "foundation/yo/fork.h"

#include "foundation/yo/item.h"
#include "foundation/yo/made_folders.h"
#include "foundation/yo/system_error.h"
#include "foundation/yo/system_file.h"

namespace yo {

namespace sys = system_file;

namespace {

// The path as the file calls take it: wide text.
std::wstring native(const yo::path& where) { return where.join().wide(); }

// The file's path with a suffix on its last component.
yo::path companion(const yo::path& where, const wchar_t* suffix) {
    yo::path result = where;
    // For an owner path a\b.txt and the suffix .rsrc, the result is a\b.txt.rsrc.
    std::wstring last = result.empty() ? std::wstring() : result.last().wide();
    result.remove_last();
    result.append(any::string(last + suffix));
    return result;
}

}  // namespace

fork::~fork() {
    // Standard handles belong to the process, so only a handle the fork opened itself is closed
    // here, and a failed close is not reported from the destructor.
    if (is_open() && !standard_)
        sys::close(handle_);
}

void fork::fail(const char* what) const {
    // Building the path text may touch the last error; keep the one that
    // the failed call left.
    std::uint32_t code = last_system_error().code;
    yo::path where = path();
    set_last_system_error(code);
    throw_last_error(where, what, "yo::fork");
}

void fork::adopt(handle opened, bool standard, const char* what) {
    // An invalid handle raises before the old handle is touched, so a failed reopen leaves the
    // fork as it was.
    if (opened == sys::invalid_handle)
        fail(what);
    // Reopening an open fork would lose its handle.
    close(false);
    handle_ = opened;
    standard_ = standard;
}

void fork::open() { adopt(sys::open(native(path()).c_str(), sys::mode::read), false, "cannot open"); }

void fork::open_rw() { adopt(sys::open(native(path()).c_str(), sys::mode::read_write), false, "cannot open_rw"); }

void fork::create(bool overwrite) {
    if (!try_create(overwrite))
        fail("cannot create");
}

bool fork::create_new() { return try_create(false); }

bool fork::try_create(bool overwrite) {
    const yo::path where = path();
    // The name is recorded before the call, so even when creation fails the record only sends
    // later checks for it to the system instead of calling it absent.
    made_folders::creating(where);
    const handle opened = sys::open(native(where).c_str(), overwrite ? sys::mode::create_always : sys::mode::create_new);
    // Returns with the system's error still set, for create to report through fail or for
    // create_new's caller to read.
    if (opened == sys::invalid_handle)
        return false;
    adopt(opened, false, "cannot create");
    return true;
}

void fork::open_stdin() { adopt(sys::standard_handle(sys::standard::input), true, "cannot open stdin"); }
void fork::open_stdout() { adopt(sys::standard_handle(sys::standard::output), true, "cannot open stdout"); }
void fork::open_stderr() { adopt(sys::standard_handle(sys::standard::error), true, "cannot open stderr"); }

bool fork::close(bool report) {
    if (!is_open())
        return true;
    bool ok = sys::close(handle_);
    // The handle is dropped even when closing fails, so the fork counts as closed either way and
    // the failure is reported at most once.
    handle_ = closed_handle;
    standard_ = false;
    if (!ok && report)
        fail("cannot close");
    return ok;
}

bool fork::is_char_device() { return is_open() && sys::is_char_device(handle_); }

std::uint32_t fork::read(void* buffer, std::uint32_t count) {
    if (count == 0)
        return 0;
    std::uint32_t done = 0;
    // A closed fork sets the system's own closed-handle error, so fail reports it like any failed
    // call.
    if (!is_open())
        sys::set_closed_handle_error();
    else if (sys::read(handle_, buffer, count, done))
        return done;
    // A broken pipe ends the data: fail() returns and the bytes so far count.
    fail("cannot read from");
    return done;
}

void fork::write(const void* buffer, std::uint32_t count) {
    if (count == 0)
        return;
    if (!is_open())
        sys::set_closed_handle_error();
    else if (sys::write(handle_, buffer, count))
        return;
    fail("cannot write to");
}

std::uint64_t fork::size() {
    std::uint64_t result = 0;
    if (!is_open())
        sys::set_closed_handle_error();
    else if (sys::size(handle_, result))
        return result;
    fail("cannot determine the size of");
    return 0;
}

std::uint64_t fork::position() {
    if (!is_open())
        return ~std::uint64_t(0);
    std::uint64_t result = 0;
    if (!sys::position(handle_, result))
        fail("cannot get position of");
    return result;
}

void fork::set_position(std::uint64_t position) {
    // On a closed fork the seek is silently ignored.
    if (is_open() && !sys::set_position(handle_, position))
        fail("cannot set the position of");
}

void fork::resize(std::uint64_t new_size) {
    if (!is_open())
        return;
    // Moves the end by seeking to new_size and marking the end there, then seeks back: at position
    // 100, resize(40) cuts the file to 40 bytes and leaves the position at 100.
    std::uint64_t kept = position();
    set_position(new_size);
    if (!sys::set_end(handle_))
        fail("cannot resize");
    set_position(kept);
}

bool fork::flush(bool report) {
    if (!is_open())
        return true;
    if (sys::flush(handle_))
        return true;
    if (report)
        fail("cannot flush");
    return false;
}

bool fork::set_times(const time* creation, const time* last_write, const time* last_access) {
    // A closed fork returns false without asking the system.
    return is_open() && sys::set_handle_times(handle_, creation, last_write, last_access);
}

void fork::remove(bool report) {
    close(false);
    if (!sys::remove_file(native(path()).c_str()) && report)
        fail("cannot delete");
}

yo::path data_fork::path() const { return owner().path(); }
yo::path resource_fork::path() const { return companion(owner().path(), L".rsrc"); }
yo::path info_fork::path() const { return companion(owner().path(), L".info"); }

}  // namespace yo
