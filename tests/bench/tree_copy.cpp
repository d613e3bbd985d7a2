// tree_copy SOURCE DEST: copies a folder tree file by file the plain Win32
// way (CreateFileW, ReadFile and WriteFile in 64 KiB blocks, CreateDirectoryW),
// with nothing else to do: the yardstick for the stub extracting the same
// files under Wine (tools/bench.sh).
#include <windows.h>

#include <memory>
#include <string>

namespace {

constexpr DWORD block = 65536;

bool copy_file(const std::wstring& from, const std::wstring& to, char* buffer) {
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE;
    for (DWORD got = 0, written = 0; ok && ReadFile(in, buffer, block, &got, nullptr) && got > 0;)
        ok = WriteFile(out, buffer, got, &written, nullptr) && written == got;
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    CloseHandle(in);
    return ok;
}

bool copy_tree(const std::wstring& from, const std::wstring& to, char* buffer) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = copy_tree(from + L"\\" + name, to + L"\\" + name, buffer) && ok;
        else
            ok = copy_file(from + L"\\" + name, to + L"\\" + name, buffer) && ok;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    auto buffer = std::make_unique<char[]>(block);
    return copy_tree(argv[1], argv[2], buffer.get()) ? 0 : 1;
}
