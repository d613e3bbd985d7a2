// How seatool words an error for a Linux user. The libraries' errors carry
// the raising class and Windows conventions, which the stubs' message boxes
// show as they are: "yo::fork exception: cannot open "C:\x.zip"; 2 The
// system cannot find the file specified.". On the host the same error reads
// "cannot open /x.zip: No such file or directory": no class name, no error
// number, the path with the host's separator.
#include <string>

#include "foundation/un/exception.h"
#include "tools/seatool/seatool.h"

namespace seatool {

namespace {

// The file layer joins every path with a backslash, whatever it was given;
// the host's separator is the slash.
std::string host_separators(std::string text) {
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

std::string render(const std::string& where, const std::string& what) {
    if (where.rfind("yo::", 0) != 0)
        return what;
    // A system call's failure: VERB "PATH"; NUMBER SYSTEM'S WORDS.
    const std::size_t open = what.find(" \"");
    const std::size_t close = what.rfind("\"; ");
    if (open != std::string::npos && close != std::string::npos && close > open) {
        std::size_t words = close + 3;
        while (words < what.size() && what[words] >= '0' && what[words] <= '9')
            ++words;
        if (words > close + 3 && words < what.size() && what[words] == ' ')
            return what.substr(0, open) + " " + host_separators(what.substr(open + 2, close - open - 2)) + ": " +
                   what.substr(words + 1);
    }
    return host_separators(what);
}

}  // namespace

std::string error_text(const un::exception& e) {
    if (dynamic_cast<const format::password_exception*>(&e))
        return "wrong or missing password; give it with --password";
    return render(e.where(), e.what());
}

std::string error_text(const std::string& message) {
    static const std::string marker = " exception: ";
    const std::size_t at = message.find(marker);
    if (at == std::string::npos || message.back() != '.')
        return message;
    const std::size_t from = at + marker.size();
    return render(message.substr(0, at), message.substr(from, message.size() - 1 - from));
}

}  // namespace seatool
