#include "tools/readers/open_reader.h"

#include "qvx5/format/qvx5/archive.h"
#include "zip/format/zip/archive.h"

namespace format {

// The one place that knows the readers.
opened_archive open_reader(yo::file& file) {
    opened_archive opened{open_sea(file.data()), nullptr};
    file.data().set_position(opened.sea.archive_start);
    if (opened.sea.kind == archive_kind::qvx5)
        opened.reader = std::make_unique<qvx5::archive>(file);
    else
        opened.reader = std::make_unique<zip::archive>(file);
    return opened;
}

opened_archive open_reader(stream::input& in, stream::random& seeker, settings::byte_source& contents,
                           const yo::path& name) {
    opened_archive opened{inspect_sea(contents), nullptr};
    seeker.seek(opened.sea.archive_start);
    if (opened.sea.kind == archive_kind::qvx5)
        opened.reader = std::make_unique<qvx5::archive>(in, seeker, name);
    else
        opened.reader = std::make_unique<zip::archive>(in, seeker, name);
    return opened;
}

}  // namespace format
