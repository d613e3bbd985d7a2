// The foundation library's error model: every error carries what went wrong
// (`what`) and the qualified name of the class that raised it (`where`).
// Callers catch by kind; the kinds add no members.
#pragma once

#include <exception>
#include <string>

namespace un {

class exception : public std::exception {
public:
    exception(std::string what, std::string where)
        : what_(std::move(what)), where_(std::move(where)) {}

    const char* what() const noexcept override { return what_.c_str(); }
    const std::string& where() const noexcept { return where_; }

    // The one-line form the stub shows: where, " exception: ", what, ".".
    std::string message() const { return where_ + " exception: " + what_ + "."; }
    // Puts "NAME: " before what went wrong, for a caller that knows what it
    // is about (the entry an archive reader was at).
    void name(const std::string& name) { what_.insert(0, ": ").insert(0, name); }

private:
    std::string what_;
    std::string where_;
};

}  // namespace un

namespace any {
class exception : public un::exception { using un::exception::exception; };
}

namespace yo {
class exception : public un::exception { using un::exception::exception; };
}

namespace stream {
class exception : public un::exception { using un::exception::exception; };
}

namespace format {
class exception : public un::exception { using un::exception::exception; };
// A check-value (CRC) mismatch, so that callers can tell damaged data apart.
class crc_exception : public exception { using exception::exception; };
// A password that does not open an encrypted entry (or none given).
class password_exception : public exception { using exception::exception; };
}

namespace algorithm {
class exception : public un::exception { using un::exception::exception; };
}
