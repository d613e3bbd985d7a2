// The one rule by which a path reaches the Windows wide file functions, for
// the file layer (yo::system_file) and the builder alike: a path the system
// would cut at its old limit goes behind the "\\?\" prefix, made full first.
#pragma once

#include <windows.h>

#include <string>

namespace yo {

// A path of MAX_PATH characters or more (less 12, the limit for a new
// folder) reaches the system only behind the "\\?\" prefix, which also
// turns off the system's own parsing; so the path is made full first, as
// the system would (current folder, separators, "." and "..", trailing
// dots and blanks), and a name means the same at any length. A long path
// that the system reads as a device ("\\.\NUL") is refused rather than
// prefixed: behind the prefix it would become a network path. Shorter paths
// and those already prefixed pass as they are.
class system_path {
public:
    // Made and dropped out of line: every file call takes one.
    explicit __attribute__((noinline)) system_path(const wchar_t* path);
    __attribute__((noinline)) ~system_path() {}
    system_path(const system_path&) = delete;
    system_path& operator=(const system_path&) = delete;

    // Null when refused.
    const wchar_t* c_str() const { return text_; }
    // The call must not be made; sets the last error that says why.
    bool refused() const {
        if (text_ == nullptr)
            SetLastError(ERROR_INVALID_NAME);
        return text_ == nullptr;
    }

private:
    const wchar_t* text_;
    std::wstring prefixed_;
};

}  // namespace yo
