#include "tools/readers/open_reader.h"

#include "foundation/un/exception.h"
#include "zip/format/zip/archive.h"

namespace format {

namespace {

// The one place that knows the readers: the QVX5 reader joins here.
[[noreturn]] void no_reader(archive_kind) {
    throw format::exception("QVX5 archives are not supported by this build", "format::open_reader");
}

}  // namespace

opened_archive open_reader(yo::file& file) {
    opened_archive opened{open_sea(file.data()), nullptr};
    file.data().set_position(opened.sea.archive_start);
    if (opened.sea.kind != archive_kind::zip)
        no_reader(opened.sea.kind);
    opened.reader = std::make_unique<zip::archive>(file);
    return opened;
}

opened_archive open_reader(stream::input& in, stream::random& seeker, settings::byte_source& contents,
                           const yo::path& name) {
    opened_archive opened{inspect_sea(contents), nullptr};
    seeker.seek(opened.sea.archive_start);
    if (opened.sea.kind != archive_kind::zip)
        no_reader(opened.sea.kind);
    opened.reader = std::make_unique<zip::archive>(in, seeker, name);
    return opened;
}

}  // namespace format
