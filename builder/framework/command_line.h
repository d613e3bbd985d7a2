// The builder's command line: token splitting and what each token does.
#pragma once

#include <string>
#include <vector>

// Splits as the builder always has: a double or single quote opens a quoted
// stretch (a different quote inside it becomes the closing one), the opening
// quote closes it and ends the token at once, a space outside a stretch ends
// a token, control characters are dropped, and a token longer than 32767
// bytes is cut there, its rest being the next token. The line is UTF-8.
std::vector<std::string> SplitCommandLine(const char* line);
// The program's arguments as the system has them (wide, so any path comes
// through), without the program's own name, in UTF-8.
std::string CommandLineArguments();

// Applies the tokens to the start-up state: -no_browse, -quiet, -profile
// <name> (letter case ignored) and the first existing .QVX or .ZIP path.
void ApplyArguments(const std::vector<std::string>& tokens);

// Says why the command line's unusable argument cannot be used (a quiet run
// then ends with kExitUnusableCommandLine).
void ShowUnusableArgument();
