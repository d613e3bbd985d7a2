/*
 * Builds QVX5 archives in memory for the tests and extracts them into a folder per test.
 * archive_maker sets a writer over a vector output that follows `prefix` filler bytes; file,
 * folder and end feed it items in archive order, and finish closes the archive and returns every
 * byte, prefix included. extract reads from a memory input at a given start, turns a thrown
 * un::exception into its message, and reports where the input stopped; read_back and exists
 * inspect the result.
 */
#include "tests/qvx5/archive_maker.h"

#include "foundation/format/folders.h"
#include "foundation/un/exception.h"

namespace qvx5_test {

// Starts from plain_item, so the name and both dates are set the same way, then adds the Windows
// system code and attributes.
writer::item windows_item(const std::string& name, std::uint32_t attributes, std::uint32_t date) {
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

// bytes_ is declared before out_, so it exists when out_ is built over it; the writer is emplaced
// only after out_ is ready.
archive_maker::archive_maker(format::qvx5::archive_header header, std::size_t prefix)
    : bytes_(prefix, 0x90), out_(bytes_, prefix) {
    writer_.emplace(out_, out_, std::move(header));
}

archive_maker& archive_maker::file(writer::item item, const std::string& data, const std::string* resource) {
    stream::memory_input in(stream::block(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    std::optional<stream::memory_input> fork;
    // Only a given resource becomes a fork input; otherwise the writer gets null and stores no
    // resource fork.
    if (resource)
        fork.emplace(stream::block(reinterpret_cast<const std::uint8_t*>(resource->data()), resource->size()));
    writer_->add_file(std::move(item), in, fork ? &*fork : nullptr);
    return *this;
}

archive_maker& archive_maker::folder(writer::item item) {
    writer_->begin_folder(std::move(item));
    return *this;
}

// Closes the innermost open folder, so each call must pair with an earlier folder().
archive_maker& archive_maker::end() {
    writer_->end_folder();
    return *this;
}

bytes archive_maker::finish() {
    writer_->finish();
    return bytes_;
}

yo::path test_folder(const std::string& name) { return under(yo::path(any::string("qvx5_test_out")), name); }

// The relative text is split at "/", so "docs/inner.txt" appends two components.
yo::path under(const yo::path& root, const std::string& relative) {
    yo::path path = root;
    const yo::path tail(any::string::from_utf8(relative), L"/");
    for (const any::string& component : tail.components())
        path.append(component);
    return path;
}

std::string extract(const bytes& archive, const std::string& folder, format::handler* handler, std::uint64_t start,
                    std::uint64_t* position_after) {
    const yo::path root = test_folder(folder);
    format::create_directories(root);
    yo::directory destination(root);
    stream::memory_input in(archive);
    // For an archive behind a prefix, start is the prefix length, e.g. 3000.
    in.seek(start);
    format::qvx5::archive reader(in, in, yo::path(any::string("test.qvx")));
    if (handler)
        reader.set_handler(*handler);
    std::string error;
    try {
        reader.extract_all(destination);
    } catch (const un::exception& e) {
        error = e.message();
    }
    // Recorded even after an error, showing where reading stopped.
    if (position_after)
        *position_after = in.position();
    return error;
}

std::string read_back(const yo::path& root, const std::string& relative) {
    yo::file file(under(root, relative));
    file.data().open();
    std::string text(std::size_t(file.data().size()), '\0');
    if (!text.empty())
        file.data().read(text.data(), std::uint32_t(text.size()));
    file.data().close(false);
    return text;
}

bool exists(const yo::path& root, const std::string& relative) { return yo::item(under(root, relative)).exists(); }

}  // namespace qvx5_test
