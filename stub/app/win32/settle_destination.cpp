// Settling the destination on Windows: the folders the location tokens
// stand for, and the shell's folder browser preset to the resolved path.
// Paths cross to the shell as wide text (the run keeps them in UTF-8): a
// desktop or temporary folder below a user name in another script works.
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "foundation/any/string.h"
#include "stub/app/destination.h"
#include "stub/app/win32/sequence.h"
#include "stub/app/win32/strings.h"
#include "stub/resources/resource.h"
#include "foundation/any/ascii.h"
#include "ui/shell_folder.h"
#include "ui/temp_name.h"

namespace wendlock::self {

namespace {

struct item_list_deleter {
    void operator()(ITEMIDLIST* items) const { CoTaskMemFree(items); }
};
using item_list = std::unique_ptr<ITEMIDLIST, item_list_deleter>;

void select_desktop(HWND browser) {
    ITEMIDLIST* raw = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(browser, CSIDL_DESKTOP, &raw))) {
        item_list desktop{raw};
        SendMessageW(browser, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(desktop.get()));
    }
}

std::wstring wide(const std::string& utf8) { return any::string::from_utf8(utf8).wide(); }
std::string utf8(const std::wstring& wide) { return any::string(wide).utf8(); }

// A folder below the desktop is selected as the desktop's own item, so the
// tree opens under "Desktop" rather than under the drive.
void select_below_desktop(HWND browser, std::string relative) {
    if (!relative.empty() && relative.back() == '\\')
        relative.pop_back();
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return;
    std::wstring name = wide(relative);
    ITEMIDLIST* raw = nullptr;
    if (SUCCEEDED(desktop->ParseDisplayName(browser, nullptr, name.data(), nullptr, &raw, nullptr))) {
        item_list item{raw};
        SendMessageW(browser, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(item.get()));
    }
    desktop->Release();
}

void center_on_desktop(HWND window) {
    RECT desktop, client;
    GetClientRect(GetDesktopWindow(), &desktop);
    GetClientRect(window, &client);
    SetWindowPos(window, nullptr, (desktop.right - client.right) / 2, (desktop.bottom - client.bottom) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// What the browser's callback reads, and whether the browser came up at
// all: no item back from a browser that never showed is no Cancel.
struct browser_state {
    const run_state& run;
    bool shown = false;
};

int CALLBACK browser_callback(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message != BFFM_INITIALIZED)
        return 0;
    auto* state = reinterpret_cast<browser_state*>(data);
    state->shown = true;
    const std::string& destination = state->run.destination;
    center_on_desktop(browser);
    std::string desktop = utf8(GetShellFolderW(CSIDL_DESKTOPDIRECTORY));
    bool exists = folder_exists(destination);
    if (exists && StartsWithFolder(destination, desktop)) {
        if (destination.size() > desktop.size() + 1)
            select_below_desktop(browser, destination.substr(desktop.size() + 1));
        else
            select_desktop(browser);
    } else if (exists) {
        std::string folder = destination;
        if (folder.size() > 3 && folder.back() == '\\')  // "C:\" keeps its backslash
            folder.pop_back();
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wide(folder).c_str()));
    } else {
        select_desktop(browser);
    }
    return 0;
}

run_end browse_for_destination(run_state& run, const std::string& title) {
    HRESULT com = CoInitialize(nullptr);
    const std::wstring shown_title = any::string::from_system(title).wide();
    BROWSEINFOW browse{};
    browse.lpszTitle = shown_title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    browse.lpfn = browser_callback;
    browser_state state{run};
    browse.lParam = reinterpret_cast<LPARAM>(&state);
    item_list chosen{SHBrowseForFolderW(&browse)};
    const bool cancelled = !chosen && state.shown;
    // The shell's call for an item's path takes MAX_PATH characters: the
    // limit of what the browser can hand over.
    wchar_t path[MAX_PATH] = L"";
    const bool ok = chosen && SHGetPathFromIDListW(chosen.get(), path);
    chosen.reset();
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!ok)
        return cancelled ? run_end::cancelled : run_end::failed;
    run.destination = utf8(path);  // as the shell gives it: no final backslash
    return run_end::done;
}

}  // namespace

run_end settle_destination(run_state& run, const settings::general_settings& general) {
    const auto folder_of = [&run](settings::location where) -> std::string {
        switch (where) {
        case settings::location::desktop:
            return utf8(GetShellFolderW(CSIDL_DESKTOPDIRECTORY));
        case settings::location::temp_folder:
            return utf8(TempFolderW());
        case settings::location::sea_folder:
            return run.sea_folder;
        case settings::location::none:
            break;
        }
        return {};
    };
    std::string path = any::string::from_system(general.expansion_path).utf8();
    if (!resolve_path(path, folder_of))
        return run_end::failed;
    run.destination = path;
    if (general.create_path)
        create_path(path, run.created_folders);
    if (folder_exists(path) && !general.allow_recipient_path)
        return run_end::done;
    return browse_for_destination(run, general.dialog_title);
}

}  // namespace wendlock::self
