// seatool qvx5 create: makes a QVX5 archive from files and folders on the
// host, with the writer the tests use. Each PATH is stored under its own
// name at the top of the archive, a folder with everything in it (sorted by
// name, so the same tree makes the same archive). Every entry carries a
// Windows header: the folder or archive attribute, and read-only (with the
// entry locked) when nobody may write it. Symbolic links to files are stored
// as the files; links to folders are not followed (they could loop), and
// other special files are passed over, each with a warning.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream/fork_stream.h"
#include "foundation/un/exception.h"
#include "foundation/yo/item.h"
#include "qvx5/format/qvx5/write/writer.h"
#include "tools/seatool/seatool.h"

namespace seatool {

namespace {

namespace fs = std::filesystem;
using format::qvx5::writer;

constexpr std::uint32_t archive_attribute = 0x20;

class tree_writer {
public:
    tree_writer(writer& out, const create_options& options) : out_(out), options_(options) {}

    void add(const std::string& path, const std::string& name) {
        struct stat link;
        if (lstat(path.c_str(), &link) != 0)
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
        struct stat info = link;
        if (S_ISLNK(link.st_mode) && stat(path.c_str(), &info) != 0) {
            warn(path, "a link to nothing");
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            if (S_ISLNK(link.st_mode)) {
                warn(path, "a link to a folder, not followed");
                return;
            }
            add_folder(path, name, info);
        } else if (S_ISREG(info.st_mode)) {
            add_file(path, name, info);
        } else {
            warn(path, "neither a file nor a folder");
        }
    }

private:
    writer::item item(const std::string& name, const struct stat& info, std::uint32_t attributes) const {
        writer::item entry = writer::named(any::string::from_utf8(name), options_.oem_names);
        auto& header = entry.header;
        header.modified_date = format::qvx5::date_from_unix(info.st_mtime);
        header.first_date = header.modified_date;
        header.system = format::qvx5::system_windows;
        auto& windows = header.system_header.emplace<format::qvx5::windows_header>();
        windows.attributes = attributes;
        if ((info.st_mode & S_IWUSR) == 0) {
            windows.attributes |= yo::attribute::read_only;
            header.flags |= format::qvx5::flag_locked;
        }
        return entry;
    }

    void add_folder(const std::string& path, const std::string& name, const struct stat& info) {
        out_.begin_folder(item(name, info, yo::attribute::directory));
        std::vector<std::string> children;
        for (const fs::directory_entry& child : fs::directory_iterator(path))
            children.push_back(child.path().filename().string());
        std::sort(children.begin(), children.end());
        for (const std::string& child : children)
            add(path + "/" + child, child);
        out_.end_folder();
    }

    void add_file(const std::string& path, const std::string& name, const struct stat& info) {
        yo::file file(host_path(path));
        file.data().open();
        stream::fork_input data(file.data());
        out_.add_file(item(name, info, archive_attribute), data);
        file.data().close(false);
    }

    static void warn(const std::string& path, const char* why) {
        std::fprintf(stderr, "seatool: warning: %s: %s, left out\n", path.c_str(), why);
    }

    writer& out_;
    const create_options& options_;
};

// The name a PATH is stored under: its last component ("." and "..", and
// trailing separators, resolved first).
std::string stored_name(const std::string& path) {
    fs::path p = fs::path(path).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path();
    if (p.filename() == "." || p.filename() == ".." || p.empty())
        p = fs::absolute(p).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path();
    return p.filename().string();
}

}  // namespace

int create_qvx5(const std::string& archive, const std::vector<std::string>& paths, const create_options& options) {
    yo::file file(host_path(archive));
    try {
        format::qvx5::archive_header header;
        header.comment_1 = options.comment;
        file.create(true);
        stream::fork_output target(file.data());
        writer out(target, target, header, {options.method, options.password, options.block_exponent, options.level});
        tree_writer tree(out, options);
        for (const std::string& path : paths)
            tree.add(path, stored_name(path));
        out.finish();
        file.data().close(true);
        return 0;
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const un::exception*>(&e);
        std::fprintf(stderr, "seatool: %s\n", error ? error_text(*error).c_str() : e.what());
        file.data().close(false);
        file.remove(false);
        return 1;
    }
}

}  // namespace seatool
