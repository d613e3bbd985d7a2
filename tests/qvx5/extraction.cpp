/*
 * Helpers for the QVX5 tests that extract an in-memory archive into the test's own folder under
 * "qvx5_test_out" and then inspect what was written. Every path is built through under(), which
 * appends a "/"-separated relative path to a root one component at a time. extract() seeks to the
 * start offset, runs the reader and reports the error text and where the input stopped.
 */
#include "tests/qvx5/extraction.h"

#include "foundation/format/folders.h"
#include "foundation/stream/memory_input.h"
#include "qvx5/format/qvx5/archive.h"
#include "tests/support/extract.h"

namespace qvx5_test {

yo::path test_folder(const std::string& name) { return under(yo::path(any::string("qvx5_test_out")), name); }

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
    in.seek(start);
    // The same memory input is passed for both stream arguments of the reader.
    format::qvx5::archive reader(in, in, yo::path(any::string("test.qvx")));
    if (handler)
        reader.set_handler(*handler);
    // The error text comes from the shared support helper and is returned as it is.
    const std::string error = test_support::extraction_error(reader, destination);
    // The position is read after extraction, so it shows how far the reader consumed the input.
    if (position_after)
        *position_after = in.position();
    return error;
}

std::string read_back(const yo::path& root, const std::string& relative) {
    yo::file file(under(root, relative));
    file.data().open();
    std::string text(std::size_t(file.data().size()), '\0');
    // An empty file is not read at all, so no zero-length read is made.
    if (!text.empty())
        file.data().read(text.data(), std::uint32_t(text.size()));
    file.data().close(false);
    return text;
}

bool exists(const yo::path& root, const std::string& relative) { return yo::item(under(root, relative)).exists(); }

}  // namespace qvx5_test
