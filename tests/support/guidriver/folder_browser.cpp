// Driving the shell's folder browser of another process. Its tree-view and
// selection messages carry pointers, which Windows does not copy between
// processes: the texts and item records are placed in the browser's own
// process memory for the duration of one message.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "tests/support/guidriver/guidriver.h"

namespace guidriver {

namespace {

constexpr UINT message_timeout_ms = 5000;

// A block of memory inside another process, freed on destruction.
class remote_memory {
public:
    remote_memory(HWND owner_window, std::size_t size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(owner_window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~remote_memory() {
        if (address_)
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_)
            CloseHandle(process_);
    }
    remote_memory(const remote_memory&) = delete;
    remote_memory& operator=(const remote_memory&) = delete;

    explicit operator bool() const { return address_ != nullptr; }
    void* address(std::size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
    bool write(std::size_t offset, const void* data, std::size_t size) const {
        return WriteProcessMemory(process_, address(offset), data, size, nullptr);
    }
    bool read(std::size_t offset, void* data, std::size_t size) const {
        return ReadProcessMemory(process_, address(offset), data, size, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_ABORTIFHUNG, message_timeout_ms, &result);
    return LRESULT(result);
}

}  // namespace

HWND browser_tree(HWND browser) {
    for (HWND child : children(browser))
        if (class_of(child) == WC_TREEVIEWA)
            return child;
    return nullptr;
}

HWND wait_folder_browser(DWORD pid, int timeout_ms) {
    return wait_window_if([](HWND window) { return class_of(window) == "#32770" && browser_tree(window); }, pid,
                          timeout_ms);
}

namespace {

HTREEITEM tree_item(HWND tree, UINT relation, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(send(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

std::string item_text(HWND tree, HTREEITEM item) {
    if (!item)
        return {};
    constexpr std::size_t text_size = 512;
    remote_memory memory(tree, sizeof(TVITEMA) + text_size);
    if (!memory)
        return {};
    TVITEMA record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = static_cast<char*>(memory.address(sizeof record));
    record.cchTextMax = text_size;
    if (!memory.write(0, &record, sizeof record) ||
        !send(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(memory.address())))
        return {};
    char text[text_size] = "";
    memory.read(sizeof record, text, sizeof text - 1);
    return text;
}

}  // namespace

std::string browser_selection(HWND browser) {
    HWND tree = browser_tree(browser);
    return tree ? item_text(tree, tree_item(tree, TVGN_CARET)) : std::string();
}

namespace {

bool send_selection(HWND browser, const std::string& path) {
    remote_memory memory(browser, path.size() + 1);
    if (!memory || !memory.write(0, path.c_str(), path.size() + 1))
        return false;
    send(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(memory.address()));
    return true;
}

std::vector<std::string> path_names(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end != start)
            names.push_back(path.substr(start, end - start));
        if (end == std::string::npos)
            return names;
        start = end + 1;
    }
}

HTREEITEM child_named(HWND tree, HTREEITEM parent, const std::string& name) {
    send(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    for (HTREEITEM child = tree_item(tree, TVGN_CHILD, parent); child; child = tree_item(tree, TVGN_NEXT, child))
        if (item_text(tree, child) == name)
            return child;
    return nullptr;
}

// Selects the folder as a person would click it: from the lowest folder
// of the path that the tree already shows on the way up from the current
// selection, down through the remaining names. The browser's own way
// (BFFM_SETSELECTION) matches the tree's items by their stored records,
// which include each folder's time; once a folder on the way has changed
// since the tree was filled, that way finds nothing, every time.
bool click_selection(HWND browser, const std::string& path) {
    HWND tree = browser_tree(browser);
    if (!tree)
        return false;
    const std::vector<std::string> names = path_names(path);
    for (HTREEITEM shown = tree_item(tree, TVGN_CARET); shown; shown = tree_item(tree, TVGN_PARENT, shown)) {
        const std::string text = item_text(tree, shown);
        for (std::size_t depth = names.size(); depth-- > 1;) {
            if (names[depth - 1] != text)
                continue;
            HTREEITEM item = shown;
            for (std::size_t next = depth; item && next < names.size(); ++next)
                item = child_named(tree, item, names[next]);
            if (item)
                return send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
        }
    }
    return false;
}

}  // namespace

bool select_browser_folder(HWND browser, const std::string& path, int timeout_ms) {
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    std::string name = folder.substr(folder.find_last_of("\\/") + 1);
    // A selection seen once may still be dropped by a rebuild of the tree
    // that follows; one that holds for this many polls in a row (a quarter
    // of a second at the least) has outlived the browser's filling.
    constexpr int held_polls = 10;
    int held = 0;
    return wait_until(
        [&] {
            if (browser_selection(browser) == name)
                return ++held >= held_polls;
            held = 0;
            if (!click_selection(browser, folder))
                send_selection(browser, path);
            return false;
        },
        timeout_ms);
}

}  // namespace guidriver
