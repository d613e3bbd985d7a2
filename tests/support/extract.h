// Runs a reader's extraction the way the tests of every reader do: the
// error it ends with, as the stub would show it, or "" when there is none.
#pragma once

#include <string>

#include "foundation/format/archive.h"
#include "foundation/un/exception.h"

namespace test_support {

inline std::string extraction_error(format::archive& reader, yo::directory& destination) {
    try {
        reader.extract_all(destination);
    } catch (const un::exception& e) {
        return e.message();
    }
    return "";
}

}  // namespace test_support
