// Token splitting and the start-up state it fills. Splitting is our own
// (not the runtime's argv), because single quotes quote as well and a
// closing quote ends a token at once.
#include "builder/framework/command_line.h"

#include <windows.h>

#include "builder/framework/files.h"
#include "builder/framework/startup.h"
#include "foundation/any/ascii.h"

CStartup g_start;

namespace {

constexpr std::size_t kTokenLimit = 255;

bool IsQuote(unsigned char c) { return c == '"' || c == '\''; }

bool IsArchive(const std::string& token) {
    if (!Exists(token))
        return false;
    const std::string extension = UpperExtension(token);
    return extension == ".QVX" || extension == ".ZIP";
}

}  // namespace

std::vector<std::string> SplitCommandLine(const char* line) {
    std::vector<std::string> tokens;
    const auto* p = reinterpret_cast<const unsigned char*>(line ? line : "");
    for (;;) {
        while (*p >= 1 && *p <= 32)
            ++p;
        if (!*p)
            break;
        std::string token;
        unsigned char closing = 0;  // the quote that ends the current stretch
        while (*p && token.size() < kTokenLimit) {
            const unsigned char c = *p++;
            if (IsQuote(c)) {
                if (!closing) {
                    closing = c;
                } else if (c == closing) {
                    break;
                } else {
                    closing = c;
                }
            } else if (c == ' ' && !closing) {
                break;
            } else if (c >= 0x20) {
                token += char(c);
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

void ApplyArguments(const std::vector<std::string>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (EqualsAsciiNoCase(token, "-no_browse")) {
            g_start.noBrowse = true;
        } else if (EqualsAsciiNoCase(token, "-quiet")) {
            g_start.quiet = true;
        } else if (EqualsAsciiNoCase(token, "-profile")) {
            if (i + 1 < tokens.size()) {
                if (!tokens[i + 1].empty())
                    lstrcpynA(g_start.profileArgument, tokens[i + 1].c_str(), sizeof g_start.profileArgument);
                ++i;
            }
        } else if (!g_start.archiveArgument[0] && IsArchive(token)) {
            lstrcpynA(g_start.archiveArgument, token.c_str(), sizeof g_start.archiveArgument);
        }
    }
}
