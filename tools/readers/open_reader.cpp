/*
 * Picks the reader for an archive by the kind that SEA recognition reports: qvx5::archive for
 * QVX5, zip::archive for anything else. Both open_reader overloads find where the archive starts
 * and move the input there before the reader is built. Each reader is paired with a listing
 * function for its own type.
 */
#include "tools/readers/open_reader.h"

#include "qvx5/format/qvx5/archive.h"
#include "zip/format/zip/archive.h"

namespace format {

namespace {

// The cast is valid only because open_as pairs each reader with its own instantiation.
template <class reader>
void list_as(archive& opened) {
    static_cast<reader&>(opened).list();
}

// The one place that knows the readers.
template <class... source>
opened_archive open_as(const sea_contents& sea, source&... from) {
    if (sea.kind == archive_kind::qvx5)
        return {sea, std::make_unique<qvx5::archive>(from...), list_as<qvx5::archive>};
    return {sea, std::make_unique<zip::archive>(from...), list_as<zip::archive>};
}

}  // namespace

opened_archive open_reader(yo::file& file) {
    const sea_contents sea = open_sea_or_archive(file.data());
    file.data().set_position(sea.archive_start);
    return open_as(sea, file);
}

opened_archive open_reader(stream::input& in, stream::random& seeker, settings::byte_source& contents,
                           const yo::path& name) {
    const sea_contents sea = inspect_sea_or_archive(contents);
    seeker.seek(sea.archive_start);
    return open_as(sea, in, seeker, name);
}

}  // namespace format
