// Whether a SEA of an archive would expand on the recipient's machine,
// decided before the SEA is made, from the archive's listing alone (the
// readers' own, which reads no entry's data): each entry the stub would
// refuse, with the stub's own words for why (a method or encryption it does
// not read, a name its entry-name rule refuses), or the one error that
// keeps the archive from being listed at all (damaged, cut off, not an
// archive). Entries that Windows would put into one file (names that
// differ only in letter case or in trailing dots and blanks) do not stop
// the stub, but the second overwrites the first: they are named apart, for
// the creator to decide.
//
// The builder's Create and `seatool check` both ask here, and show the
// same lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/yo/item.h"

namespace assembly {

struct preflight_findings {
    // Why the archive could not be listed; empty when it could.
    std::string unreadable;
    // "NAME: reason" per entry the stub would refuse, in archive order.
    std::vector<std::string> refusals;
    // Each pair of entries that would land on one file, by name.
    std::vector<std::pair<std::string, std::string>> clashes;

    // Nothing keeps the stub from expanding every entry.
    bool expands() const { return unreadable.empty() && refusals.empty(); }
};

// Lists the archive (plain, or the archive of a SEA) in `file`, whose data
// fork is open for reading.
preflight_findings preflight_archive(yo::file& file);

// The refusals as lines, at most `shown` of them, then "... and N more".
std::string refusal_lines(const preflight_findings& findings, std::size_t shown);
// The clashes as lines ("A" and "B"), at most `shown`, then "... and N more".
std::string clash_lines(const preflight_findings& findings, std::size_t shown);

}  // namespace assembly
