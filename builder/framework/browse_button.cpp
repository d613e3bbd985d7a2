// The two choosers behind Browse... buttons: the Open dialog for files and
// the shell's folder browser for folders, both owned by the main window.
#include "builder/framework/browse_button.h"

#include <commdlg.h>
#include <shlobj.h>

#include "builder/framework/owner.h"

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

bool CBrowseButton::Choose(char* buffer, int size) {
    if (!m_folderMode) {
        OPENFILENAMEA chooser{};
        chooser.lStructSize = sizeof chooser;
        chooser.hwndOwner = g_mainWindow;
        chooser.lpstrFilter = m_filter.c_str();
        chooser.nFilterIndex = 1;
        chooser.lpstrFile = buffer;
        chooser.nMaxFile = DWORD(size);
        chooser.lpstrTitle = m_title.empty() ? nullptr : m_title.c_str();
        chooser.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_DONTADDTORECENT;
        buffer[0] = '\0';
        return GetOpenFileNameA(&chooser) != FALSE;
    }
    BROWSEINFOA browse{};
    browse.hwndOwner = g_mainWindow;
    browse.lpszTitle = m_title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (!chosen)
        return false;
    char path[MAX_PATH] = "";
    const bool ok = SHGetPathFromIDListA(chosen, path) && path[0];
    CoTaskMemFree(chosen);
    if (ok)
        lstrcpynA(buffer, path, size);
    return ok;
}
