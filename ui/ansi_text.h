// Wide text in the system's narrow (ANSI) page, as the system's own narrow
// functions give it: characters the page lacks become its default
// character ("?"). For callers that still take narrow paths.
#pragma once

#include <string>

std::string AnsiText(const std::wstring& text);
