// format::header: the base of every archive header (shared with the QVX5
// reader). Headers are read field by field through a stream::binary_input,
// whose count of consumed bytes is what read() returns.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/stream/binary_input.h"
#include "foundation/stream/input.h"
#include "foundation/stream/output.h"

namespace format {

class header {
public:
    virtual ~header() = default;

    virtual bool is_valid() const = 0;
    // Reads the header; strict turns a wrong signature or a short text into
    // a format::exception. Returns the bytes consumed or the header's size.
    virtual std::uint64_t read(stream::input& source, bool strict) = 0;
    // Readers never write headers; the base raises.
    virtual void write(stream::output& target) const;
    virtual std::uint64_t size() const = 0;

protected:
    // A text field of `length` bytes in a field `width` wide (ZIP passes
    // width = length; fixed-width fields of other formats are wider).
    static std::string read_text(stream::binary_input& in, std::uint32_t length, std::uint32_t width, bool strict);
};

}  // namespace format
