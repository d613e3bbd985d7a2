// CBrowseButton: a push button that lets the creator choose a file (the
// system's Open dialog) or a folder (the shell's folder browser).
#pragma once

#include <optional>
#include <string>

#include "ui/window_object.h"

class CBrowseButton : public CWindowObject {
public:
    // filter: description / pattern pairs, e.g. {"ZIP Files", "*.ZIP"}.
    void Setup(HWND button, const char* title, bool folderMode,
               std::initializer_list<std::pair<const char*, const char*>> filter = {});

    // Opens the chooser over the main window; the chosen path (UTF-8), or
    // nothing when nothing was chosen.
    std::optional<std::string> Choose();

private:
    std::string m_title;
    std::string m_filter;  // pairs, each text ended by a zero, one more zero at the end
    bool m_folderMode = false;
};
