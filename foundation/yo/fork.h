// yo::fork: one open-file object of a yo::file: the data fork (the file
// itself) or one of its companions, the resource fork (name + ".rsrc") and
// the info fork (name + ".info"). A fork is closed until open, open_rw,
// create or a standard-handle operation succeeds. Every failed system call
// raises yo::exception (where "yo::fork") naming the fork's path, the system
// error code and its text.
//
// Destroying a fork closes a handle it opened itself (never a standard
// handle), so a file is not left locked when an error unwinds past its
// writer; closing explicitly is still how errors on close are seen.
#pragma once

#include <cstdint>

#include "foundation/yo/path.h"
#include "foundation/yo/time.h"

namespace yo {

class file;

class fork {
public:
    using handle = std::intptr_t;
    static constexpr handle closed_handle = -1;

    explicit fork(file& owner) : file_(&owner) {}
    fork(const fork&) = delete;
    fork& operator=(const fork&) = delete;
    virtual ~fork();

    // Slots 1 to 17, in the fixed order.
    virtual void open();
    virtual void open_rw();
    virtual void create(bool overwrite);
    // Creates the file only where no file (or folder) has its name, and
    // opens it; false, with the system's last error set, when the system
    // refuses.
    bool create_new();
    virtual void open_stdin();
    virtual void open_stdout();
    virtual void open_stderr();
    virtual bool close(bool report);
    virtual bool is_char_device();
    virtual std::uint32_t read(void* buffer, std::uint32_t count);
    virtual void write(const void* buffer, std::uint32_t count);
    virtual std::uint64_t size();
    // Closed: unknown (all ones) without raising.
    virtual std::uint64_t position();
    virtual void set_position(std::uint64_t position);
    // Keeps the current position.
    virtual void resize(std::uint64_t new_size);
    virtual bool flush(bool report);
    // Closes first (without reporting), then deletes the fork's file.
    virtual void remove(bool report);
    virtual yo::path path() const = 0;

    bool is_open() const { return handle_ != closed_handle; }
    // Sets the times of the open file (null ones stay); false when the fork
    // is closed or the system refuses. Saves opening the file again by name
    // after writing it.
    bool set_times(const time* creation, const time* last_write, const time* last_access);

protected:
    const file& owner() const { return *file_; }

private:
    void adopt(handle opened, bool standard, const char* what);
    bool try_create(bool overwrite);
    // Raises for the last system error (returns only for a broken pipe).
    void fail(const char* what) const;

    file* file_;
    handle handle_ = closed_handle;
    bool standard_ = false;  // a process standard handle: not ours to close on destruction
};

// The fork on the file itself.
class data_fork : public fork {
public:
    using fork::fork;
    yo::path path() const override;
};

// The companion named by the file's name with ".rsrc" appended.
class resource_fork : public fork {
public:
    using fork::fork;
    yo::path path() const override;
};

// The companion named by the file's name with ".info" appended.
class info_fork : public fork {
public:
    using fork::fork;
    yo::path path() const override;
};

}  // namespace yo
