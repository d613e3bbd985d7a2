// The file layer's object model: a yo::item named by a path, which is either
// a yo::directory or a yo::file made of three forks (see fork.h). All calls
// go to the system's file functions with the path's wide text.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/yo/fork.h"
#include "foundation/yo/path.h"
#include "foundation/yo/time.h"

namespace yo {

// The Windows file attribute bits the readers restore.
namespace attribute {
inline constexpr std::uint32_t read_only = 0x01;
inline constexpr std::uint32_t hidden = 0x02;
inline constexpr std::uint32_t system = 0x04;
inline constexpr std::uint32_t directory = 0x10;
inline constexpr std::uint32_t normal = 0x80;  // no other bit set
}  // namespace attribute

class item {
public:
    explicit item(const yo::path& where) : path_(where) {}
    virtual ~item() = default;

    // Slots 1 to 3, in the fixed order.
    virtual bool exists();
    // A plain item raises "cannot be created generically".
    virtual void create(bool flag);
    // Removes a directory or a file, whichever the path names.
    virtual void remove(bool report);

    bool is_directory() const;
    // True when the path itself is a symbolic link or a junction (not
    // followed); false when it is anything else or missing.
    bool is_link() const;
    // Sets the times that are given and leaves the others; false (never an
    // exception) when the path cannot be opened or the times not set.
    bool set_times(std::optional<time> creation, std::optional<time> last_write,
                   std::optional<time> last_access) const;
    // The attribute bits, or nullopt when they cannot be read. The host
    // build knows only directory and read-only (see system_file_posix.cpp).
    std::optional<std::uint32_t> attributes() const;
    // False (never an exception) when they cannot be set.
    bool set_attributes(std::uint32_t attributes) const;
    const yo::path& path() const { return path_; }
    yo::path parent() const { return path_.parent(); }

private:
    yo::path path_;
};

class directory : public item {
public:
    using item::item;
    // Creates the directory unless the path is empty or it exists; the
    // parent must exist. The flag is ignored.
    void create(bool flag) override;
    void remove(bool report) override;
    // True when the folder can be listed and holds nothing.
    bool is_empty() const;
};

class file : public item {
public:
    explicit file(const yo::path& where) : item(where), data_(*this), info_(*this), resource_(*this) {}
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // True when any of the three fork files exists.
    bool exists() override;
    // Creates the data fork, leaving it open for reading and writing;
    // overwrite true replaces an existing file.
    void create(bool overwrite) override;
    // Deletes the data fork file, never reporting failure.
    void remove(bool report) override;
    // Closes the data fork and renames the file to `target`, replacing a
    // file there; raises yo::exception when the system refuses.
    void move_onto(const yo::path& target);

    fork& data() { return data_; }
    fork& info() { return info_; }
    fork& resource() { return resource_; }

private:
    data_fork data_;
    info_fork info_;
    resource_fork resource_;
};

// The two process-wide objects: the empty path (separators "\/") and the
// current directory ".".
extern const yo::path empty_path;
extern directory current_directory;

}  // namespace yo
