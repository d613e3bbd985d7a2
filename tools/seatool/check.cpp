// seatool check: whether a SEA of the archive would expand on the
// recipient's machine, by the builder's own check (assembly/preflight.h).
#include <cstdio>

#include "assembly/preflight.h"
#include "foundation/un/exception.h"
#include "tools/seatool/console.h"
#include "tools/seatool/seatool.h"

namespace seatool {

int check(const std::string& file) {
    try {
        yo::file archive(host_path(file));
        archive.data().open();
        const assembly::preflight_findings findings = assembly::preflight_archive(archive);
        std::fflush(stdout);
        if (!findings.unreadable.empty()) {
            std::fprintf(stderr, "seatool: %s\n", findings.unreadable.c_str());
            return exit_damaged;
        }
        // Every refusal, not the builder's first ten: a script may want them all.
        for (const std::string& line : findings.refusals)
            std::printf("%s\n", line.c_str());
        if (!findings.expands())
            return exit_damaged;
        // The stub expands these, one over the other: worth a word, not a failure.
        for (const auto& [first, second] : findings.clashes)
            std::fprintf(stderr, "seatool: warning: \"%s\" and \"%s\" are one file on Windows\n", first.c_str(),
                         second.c_str());
        return exit_ok;
    } catch (const un::exception& e) {
        return report(e);
    }
}

}  // namespace seatool
