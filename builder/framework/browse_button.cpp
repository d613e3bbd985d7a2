// The two choosers behind Browse... buttons: the Open dialog for files and
// the shell's folder browser for folders, both owned by the main window.
#include "builder/framework/browse_button.h"

#include <commdlg.h>
#include <shlobj.h>

#include "builder/framework/owner.h"
#include "builder/framework/wide_text.h"

void CBrowseButton::Setup(HWND button, const char* title, bool folderMode,
                          std::initializer_list<std::pair<const char*, const char*>> filter) {
    m_title = std::string(title).substr(0, 255);
    m_folderMode = folderMode;
    m_filter.clear();
    for (const auto& [description, pattern] : filter) {
        m_filter += description;
        m_filter += '\0';
        m_filter += pattern;
        m_filter += '\0';
    }
    m_filter += '\0';
    Attach(button, false);
}

std::optional<std::string> CBrowseButton::Choose() {
    // The filter's texts are ASCII: as wide text, zeros and all.
    const std::wstring title(m_title.begin(), m_title.end());
    if (!m_folderMode) {
        const std::wstring filter(m_filter.begin(), m_filter.end());
        std::wstring path(32768, L'\0');  // as long a path as the system allows
        OPENFILENAMEW chooser{};
        chooser.lStructSize = sizeof chooser;
        chooser.hwndOwner = g_mainWindow;
        chooser.lpstrFilter = filter.c_str();
        chooser.nFilterIndex = 1;
        chooser.lpstrFile = path.data();
        chooser.nMaxFile = DWORD(path.size());
        chooser.lpstrTitle = title.empty() ? nullptr : title.c_str();
        chooser.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_DONTADDTORECENT;
        if (!GetOpenFileNameW(&chooser))
            return std::nullopt;
        return Utf8(path.c_str());
    }
    BROWSEINFOW browse{};
    browse.hwndOwner = g_mainWindow;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
    if (!chosen)
        return std::nullopt;
    // The function's own limit: its buffer holds MAX_PATH characters.
    wchar_t path[MAX_PATH] = L"";
    const bool ok = SHGetPathFromIDListW(chosen, path) && path[0];
    CoTaskMemFree(chosen);
    if (!ok)
        return std::nullopt;
    return Utf8(path);
}
