// format::archive_source: where a reader's bytes come from, for every
// reader: a file whose data fork is open for reading (the stubs, seatool),
// or any input with random access (memory, for tests and fuzzing). A reader
// walks its archive inside use(); for a file, a stream on the data fork
// lives for that walk. format::source_archive is the readers' common base
// that holds it.
#pragma once

#include <functional>

#include "foundation/format/archive.h"
#include "foundation/stream/input.h"
#include "foundation/stream/random.h"
#include "foundation/yo/item.h"

namespace format {

class archive_source {
public:
    explicit archive_source(yo::file& file) : file_(&file) {}
    archive_source(stream::input& in, stream::random& seeker) : in_(&in), seeker_(&seeker) {}

    // Runs `walk` with input() and seeker() valid.
    void use(const std::function<void()>& walk);
    stream::input& input() { return *in_; }
    stream::random& seeker() { return *seeker_; }

private:
    yo::file* file_ = nullptr;
    stream::input* in_ = nullptr;
    stream::random* seeker_ = nullptr;
};

// A reader made over a file or over any random-access input.
class source_archive : public archive {
public:
    // The source's data fork must be open for reading.
    explicit source_archive(yo::file& source) : source_(source), name_(source.path()) {}
    // An archive held by any random-access input (memory, for tools and
    // fuzzing); `name` stands in for the archive file's path.
    source_archive(stream::input& in, stream::random& seeker, yo::path name)
        : source_(in, seeker), name_(std::move(name)) {}

protected:
    archive_source source_;
    yo::path name_;
};

}  // namespace format
