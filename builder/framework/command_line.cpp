// Token splitting and the start-up state it fills. Splitting is our own
// (not the runtime's argv), because single quotes quote as well and a
// closing quote ends a token at once.
#include "builder/framework/command_line.h"

#include <windows.h>

#include "builder/framework/files.h"
#include "builder/framework/startup.h"
#include "builder/framework/wide_text.h"
#include "foundation/any/ascii.h"

CStartup g_start;

namespace {

// The system's longest command line: no path the system takes is cut.
constexpr std::size_t kTokenLimit = 32767;

bool IsQuote(unsigned char c) { return c == '"' || c == '\''; }

bool IsArchive(const std::string& token) {
    if (!Exists(token))
        return false;
    const std::string extension = UpperExtension(token);
    return extension == ".QVX" || extension == ".ZIP";
}

void NoteUnusable(const std::string& token) {
    if (g_start.unusableArgument.empty())
        g_start.unusableArgument = token;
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
                    g_start.profileArgument = tokens[i + 1];
                ++i;
            } else {
                NoteUnusable(token);
            }
        } else if (g_start.archiveArgument.empty() && IsArchive(token)) {
            g_start.archiveArgument = token;
        } else if (token.size() > 1 && token[0] == '-' && !Exists(token)) {
            NoteUnusable(token);
        }
    }
}

void ShowUnusableArgument() {
    const std::string token = g_start.unusableArgument;
    const std::string text =
        EqualsAsciiNoCase(token, "-profile")
            ? "\"-profile\" must be followed by the name of a saved profile or the full path of a profile file."
            : "\"" + token + "\" is not a switch of this builder. Its switches are -profile NAME, -no_browse and -quiet.";
    ShowMessage(nullptr, text + "\n\nNo SEA was made. Correct the command line and run it again.",
                "SEA Creation failed...");
}

std::string CommandLineArguments() {
    // The program's name ends at its closing quote, or else at the first
    // space or tab, as the runtime reads it.
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        for (++p; *p && *p != L'"'; ++p) {
        }
        if (*p)
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return Utf8(p);
}
