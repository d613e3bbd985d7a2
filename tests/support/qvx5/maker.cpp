/*
 * Builds QVX5 archives in memory for tests. A qvx5_maker owns a byte vector, an output bound to it
 * after a prefix, and a writer on that output; file, folder and end pass items to the writer in
 * archive order, and finish returns the bytes. windows_item adds a Windows header to plain_item's
 * named, dated item. sample_archive walks sample_tree, ending folders until the innermost open one
 * is the entry's parent and entering each folder entry, so the tree's order alone decides the
 * nesting.
 */
#include "tests/support/qvx5/maker.h"

#include "foundation/stream/memory_input.h"

namespace test_support {

writer::item windows_item(const std::string& name, std::uint32_t attributes, std::uint32_t date) {
    // Both the modified and the first date come from plain_item; only the system code and header
    // are added here.
    writer::item item = plain_item(name, date);
    item.header.system = format::qvx5::system_windows;
    item.header.system_header.emplace<format::qvx5::windows_header>().attributes = attributes;
    return item;
}

writer::item plain_item(const std::string& name, std::uint32_t date) {
    writer::item item = writer::named(any::string::from_utf8(name));
    item.header.modified_date = date;
    item.header.first_date = date;
    return item;
}

// bytes_ is declared before out_, so it already holds the `prefix` filler bytes when out_ is bound
// to it at that offset.
qvx5_maker::qvx5_maker(format::qvx5::archive_header header, std::size_t prefix, writer::options how)
    : bytes_(prefix, 0x90), out_(bytes_, prefix) {
    // Emplaced only once out_ exists, with out_ as both stream arguments; every other method
    // dereferences writer_ without a check, relying on this.
    writer_.emplace(out_, out_, std::move(header), std::move(how));
}

qvx5_maker& qvx5_maker::file(writer::item item, const std::string& data, const std::string* resource) {
    stream::memory_input in(stream::block(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    // A null resource gives the writer no second fork; a non-null one, even an empty string, gives
    // it one.
    std::optional<stream::memory_input> fork;
    if (resource)
        fork.emplace(stream::block(reinterpret_cast<const std::uint8_t*>(resource->data()), resource->size()));
    writer_->add_file(std::move(item), in, fork ? &*fork : nullptr);
    return *this;
}

qvx5_maker& qvx5_maker::folder(writer::item item) {
    writer_->begin_folder(std::move(item));
    return *this;
}

// Closes the folder opened by the latest folder call not yet ended.
qvx5_maker& qvx5_maker::end() {
    writer_->end_folder();
    return *this;
}

qvx5_bytes qvx5_maker::finish() {
    writer_->finish();
    // bytes_ is a member, so it is returned as a copy, prefix included.
    return bytes_;
}

namespace {
constexpr std::uint32_t archive = 0x20, hidden = 0x02, read_only = 0x01, directory = 0x10;
}

const std::vector<sample_entry>& sample_tree() {
    // Built once, on the first call; each folder comes before the entries inside it, which
    // sample_archive relies on.
    static const std::vector<sample_entry> tree = {
        {"readme.txt", false, "Expanded from a QVX5 archive.\r\n", archive, false, date_1},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", true, "", directory, false, date_2},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC/\xCE\xB3\xCE\xB5\xCE\xB9\xCE\xAC.txt", false,
         "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC \xCF\x83\xCE\xBF\xCF\x85\r\n", archive, false, date_1},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true,
         "", directory, false, date_1},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/"
         "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF.txt",
         false, std::string(70000, 'j'), archive, true, date_2},
        {"empty", true, "", directory, false, date_2},
        {"empty.txt", false, "", 0, false, date_1},
        {"hidden.txt", false, "hidden\r\n", archive | hidden, false, date_2},
        {"read-only.txt", false, "read-only by its attributes\r\n", read_only, false, date_1},
        {"locked", true, "", directory, true, date_1},
        {"locked/inside.txt", false, "in a locked folder\r\n", archive, false, date_2},
    };
    return tree;
}

qvx5_bytes sample_archive(writer::options how) {
    qvx5_maker maker({}, 0, std::move(how));
    // Full paths, as sample_tree spells them, so they compare directly with an entry's parent.
    std::vector<std::string> open;  // the folders entered, outermost first
    for (const sample_entry& e : sample_tree()) {
        // Everything before the last '/': "a/b/c.txt" gives "a/b", and a top-level "empty.txt"
        // gives "".
        std::string parent = e.path.substr(0, e.path.rfind('/') == std::string::npos ? 0 : e.path.rfind('/'));
        // After entries inside "a/b", a top-level entry has parent "", so "a/b" and then "a" are
        // ended; a parent never entered would end every open folder.
        while (!open.empty() && open.back() != parent) {
            maker.end();
            open.pop_back();
        }
        // The last path component: the whole path at top level, else what follows "parent/".
        const std::string name = e.path.substr(parent.empty() ? 0 : parent.size() + 1);
        writer::item item = windows_item(name, e.attributes, e.date);
        // The lock is a header flag, apart from the attribute bits written in the Windows header.
        if (e.locked)
            item.header.flags |= format::qvx5::flag_locked;
        if (e.folder) {
            maker.folder(std::move(item));
            open.push_back(e.path);
        } else {
            maker.file(std::move(item), e.data);
        }
    }
    return maker.finish();
}

}  // namespace test_support
