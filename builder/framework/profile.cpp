// Profile files: writing, the key search and value readers, the profile
// folder and the two profile dialogs.
#include "builder/framework/profile.h"

#include <shlobj.h>

#include <cstring>
#include <new>
#include <utility>

#include "assembly/profile.h"
#include "builder/framework/files.h"
#include "builder/framework/owner.h"
#include "builder/framework/panels.h"
#include "builder/framework/wide_text.h"
#include "builder/resources/resource.h"
#include "settings/block.h"

// Set when a profile is read and for the length of a save; SaveProfile puts the previous value
// back when the write fails.
std::string g_currentProfilePath;

namespace {

constexpr char kLineEnd[] = "\r\n";
// The longest value a key keeps: TextValue cuts at it, while PathValue leaves a longer value out
// and records the key as lost.
constexpr std::size_t kMaxValue = 255;

// Spells a tag highest byte first, so 0x41424344 becomes "ABCD"; TagValue reverses it.
std::string Tag(std::uint32_t tag) {
    return {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
}

// Each character shifts the value one byte left, so "ABCD" gives 0x41424344; a longer text would
// keep only its last four characters.
std::uint32_t TagValue(const std::string& tag) {
    std::uint32_t value = 0;
    for (char c : tag)
        value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

// CreateDirectoryW's result is ignored because it also fails when the folder already exists;
// IsFolder decides instead.
bool EnsureFolder(const std::string& path) {
    CreateDirectoryW(SystemPath(path).c_str(), nullptr);
    return IsFolder(path);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // A size the system cannot tell, or one past what one read takes (4 GiB
    // and more, of which the low half alone would pass for the whole file),
    // is no profile; nor one that does not fit in memory.
    std::optional<std::string> data;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart < LONGLONG(MAXDWORD)) {
        try {
            // A size too large for memory throws bad_alloc here, which leaves data empty so the
            // function returns nothing instead of throwing.
            data.emplace(std::size_t(size.QuadPart), '\0');
        } catch (const std::bad_alloc&) {
        }
    }
    DWORD done = 0;
    // A single ReadFile must deliver every byte; a short read counts as failure.
    const bool whole =
        data && ReadFile(file, data->data(), DWORD(data->size()), &done, nullptr) && done == data->size();
    CloseHandle(file);
    if (!whole)
        return std::nullopt;
    return data;
}

namespace {

bool HasHeader(const std::string& data) { return assembly::is_profile(data); }

}  // namespace

// Loads the key's text from the program's string table into a 256-byte buffer, so a longer entry
// is cut.
std::string ProfileKey(int key) {
    char text[256] = "";
    LoadStringA(GetModuleHandleA(nullptr), UINT(key), text, sizeof text);
    return text;
}

// ---- Writing ---------------------------------------------------------------

void CProfileWriter::Text(int key, HWND control) { PathValue(key, WindowTextUtf8(control)); }

// A path is never cut: when the ANSI page cannot hold it or it exceeds 255 bytes, no line is
// written and the key's name goes to the lost list. An empty path converts to empty text and
// writes nothing.
void CProfileWriter::PathValue(int key, const std::string& path) {
    const std::optional<std::string> text = AnsiText(path);
    if (text && text->size() <= kMaxValue) {
        TextValue(key, *text);
        return;
    }
    std::string name = ProfileKey(key);
    // Key texts end with "=" (as in "PANEL_ID="), which the lost list leaves off.
    if (!name.empty() && name.back() == '=')
        name.pop_back();
    m_lost.push_back(name);
}

void CProfileWriter::TextValue(int key, const std::string& value) {
    // An empty value writes no line at all; a longer value is cut to kMaxValue bytes.
    if (!value.empty())
        Line(ProfileKey(key) + value.substr(0, kMaxValue));
}

// A check key is always written, with the string-table text for checked or unchecked as its value.
void CProfileWriter::Check(int key, bool checked) {
    Line(ProfileKey(key) + ProfileKey(checked ? IDS_CHECKED : IDS_UNCHECKED));
}

void CProfileWriter::Block(int startKey, int endKey, const std::string& text) {
    std::string body = text;
    // Only trailing zero bytes are dropped; zeros inside the text are kept.
    while (!body.empty() && body.back() == '\0')
        body.pop_back();
    Line(ProfileKey(startKey));
    Line(body);
    Line(ProfileKey(endKey));
}

void CProfileWriter::Line(const std::string& line) {
    m_data += line;
    m_data += kLineEnd;
}

// ---- Reading ---------------------------------------------------------------

CProfileReader::CProfileReader(std::string data) : CProfileText(std::move(data), assembly::profile_keys()) {}

void CProfileReader::ReadTextValue(HWND control) {
    const std::string value = ReadTextValue();
    char name[32] = "";
    GetClassNameA(control, name, sizeof name);
    if (lstrcmpiA(name, "ComboBox") == 0) {
        // WPARAM(-1) searches the whole list from its first row.
        LRESULT row = SendMessageA(control, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(value.c_str()));
        if (row != CB_ERR) {
            SendMessageA(control, CB_SETCURSEL, WPARAM(row), 0);
            return;
        }
    }
    SetWindowTextA(control, value.c_str());
}

void CProfileReader::ReadCheckValue(HWND checkBox) {
    // NextKey consumes one key. 0 leaves the box unchanged, and any key other than the two check
    // values shows a message box and also leaves it unchanged.
    const int key = NextKey();
    if (key == IDS_CHECKED || key == IDS_UNCHECKED)
        SendMessageA(checkBox, BM_SETCHECK, key == IDS_CHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
    else if (key != 0)
        MessageBoxA(nullptr, "Something", "Wrong", MB_OK);
}

// A check field writes the box's state from BM_GETCHECK; any other field writes the control's text
// through Text.
void WriteFields(CProfileWriter& profile, HWND panel, std::initializer_list<CProfileField> fields) {
    for (const CProfileField& field : fields) {
        HWND control = GetDlgItem(panel, field.control);
        if (field.check)
            profile.Check(field.key, SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
        else
            profile.Text(field.key, control);
    }
}

bool ReadField(CProfileReader& profile, HWND panel, int key, std::initializer_list<CProfileField> fields) {
    // Only the first table entry with this key is read; later entries with the same key are never
    // reached.
    for (const CProfileField& field : fields) {
        if (field.key != key)
            continue;
        HWND control = GetDlgItem(panel, field.control);
        if (field.check)
            profile.ReadCheckValue(control);
        else
            profile.ReadTextValue(control);
        return true;
    }
    return false;
}

// ---- Files -----------------------------------------------------------------

std::string ProfileFolder() {
    std::string folder = ShellFolder(CSIDL_APPDATA);
    if (folder.empty())
        return {};
    // The two levels are created one after the other under the application data folder, so the
    // inner one is tried only once the outer exists; any failure gives an empty result.
    for (const char* level : {"\\Varrow Systems", "\\Tolvex"}) {
        folder += level;
        if (!EnsureFolder(folder))
            return {};
    }
    return folder;
}

// The whole text is built in memory before the file is opened, so lost is filled even when the
// file cannot be created; CREATE_ALWAYS replaces an existing file.
bool WriteProfileFile(const std::string& path, std::vector<std::string>* lost) {
    CProfileWriter writer;
    writer.Line(ProfileKey(IDS_PROFILE_HEADER));
    // Each panel gets a section made of its PANEL_ID line with the four-character tag, its own
    // lines, and PANEL_END; returning true visits every panel.
    g_panels.ForEach([&writer](CPanel& panel) {
        writer.Line(ProfileKey(IDS_PANEL_ID) + Tag(panel.GetTag()));
        panel.WriteProfile(writer);
        writer.Line(ProfileKey(IDS_PANEL_END));
        return true;
    });
    if (lost)
        *lost = writer.Lost();
    HANDLE file =
        CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD done = 0;
    // The save counts only when one WriteFile call wrote every byte.
    const bool whole = WriteFile(file, writer.Data().data(), DWORD(writer.Data().size()), &done, nullptr) &&
                       done == writer.Data().size();
    CloseHandle(file);
    return whole;
}

bool ReadProfileFile(const std::string& path) {
    std::optional<std::string> data = ReadWholeFile(path);
    if (!data || !HasHeader(*data))
        return false;
    // The path becomes current only after the header check passes, before any panel reads.
    g_currentProfilePath = path;
    CProfileReader reader(std::move(*data));
    for (int key; (key = reader.NextKey()) != 0;) {
        // The loop skips every key that is not PANEL_ID, so the lines of a tag no panel has are
        // passed over; after ReadProfile, the search for the next PANEL_ID resumes wherever the
        // panel left the reader.
        if (key != IDS_PANEL_ID)
            continue;
        const std::string tag = reader.ReadTag();
        // A tag that is not four characters stops reading; panels read so far keep their values
        // and the function still returns true.
        if (tag.size() != 4)
            break;
        if (CPanel* panel = g_panels.Find(TagValue(tag)))
            panel->ReadProfile(reader);
    }
    return true;
}

// ---- Dialogs ---------------------------------------------------------------

namespace {

// OK hands the name field's text to the caller's buffer (the dialog's user
// data); OK and Cancel end the dialog.
void EndWithName(HWND dialog, int command) {
    if (command == IDOK) {
        // The caller's std::string was stored as user data at WM_INITDIALOG; filling it before
        // EndDialog lets AskName see the name once DialogBoxParamA returns.
        auto* name = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
        *name = WindowTextUtf8(GetDlgItem(dialog, IDC_PROFILE_NAME));
    }
    if (command == IDOK || command == IDCANCEL)
        EndDialog(dialog, command);
}

INT_PTR CALLBACK SaveDialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        SendDlgItemMessageA(dialog, IDC_PROFILE_NAME, EM_LIMITTEXT, 200, 0);
        // OK starts disabled and is enabled only while the name field has text, so saving cannot
        // return an empty name; EM_LIMITTEXT caps the name at 200 characters.
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDC_PROFILE_NAME && HIWORD(wparam) == EN_CHANGE) {
            EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_PROFILE_NAME)) > 0);
        } else {
            EndWithName(dialog, LOWORD(wparam));
        }
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK LoadDialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        // The list holds saved profiles: each .txt file in the profile folder that is not a folder
        // and starts with the profile header, shown without its extension.
        const std::string folder = ProfileFolder();
        WIN32_FIND_DATAW found;
        HANDLE search =
            folder.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW(SystemPath(folder + "\\*.txt").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    continue;
                auto data = ReadWholeFile(folder + "\\" + Utf8(name));
                if (!data || !HasHeader(*data))
                    continue;
                name.resize(name.size() - 4);  // ".txt"
                SendDlgItemMessageW(dialog, IDC_PROFILE_NAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        SendDlgItemMessageA(dialog, IDC_PROFILE_NAME, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        EndWithName(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

// The name comes back only when the dialog ended with OK; Cancel, or a dialog that could not be
// created, gives an empty string.
std::string AskName(int dialog, DLGPROC procedure) {
    std::string name;
    if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog), g_mainWindow, procedure,
                        reinterpret_cast<LPARAM>(&name)) != IDOK)
        return {};
    return name;
}

}  // namespace

void SaveProfile() {
    const std::string name = AskName(IDD_SAVE_PROFILE, SaveDialogProcedure);
    if (name.empty())
        return;
    const std::string folder = ProfileFolder();
    const std::string path = folder.empty() ? std::string() : folder + "\\" + name + ".txt";
    std::vector<std::string> lost;
    // The panels name files after the profile while it is written (the
    // SEA icon's); a failed save leaves the current profile as it was.
    const std::string previous = std::exchange(g_currentProfilePath, path);
    // An empty path, when there is no profile folder, takes the failure branch, and the message
    // then names the folder instead of a path.
    if (!path.empty() && WriteProfileFile(path, &lost)) {
        if (lost.empty())
            return;
        std::string keys;
        for (const std::string& key : lost)
            keys += (keys.empty() ? "" : ", ") + key;
        ShowMessage(g_mainWindow,
                    "The profile \"" + name + "\" was saved without " + keys +
                        ": a profile keeps only characters of the system's code page and at most 255 of them.",
                    "Save Configuration");
        return;
    }
    // The error is read at once, before restoring the path and building the message.
    const DWORD error = GetLastError();
    g_currentProfilePath = previous;
    const std::string where = path.empty() ? "the profile folder (application data\\Varrow Systems\\Tolvex)" : path;
    ShowMessage(g_mainWindow,
                "The profile \"" + name + "\" could not be saved to " + where + ".\n" + SystemMessage(error),
                "Save Configuration");
}

void LoadProfile() {
    const std::string name = AskName(IDD_LOAD_PROFILE, LoadDialogProcedure);
    const std::string folder = ProfileFolder();
    // Cancel, an empty name or a missing profile folder returns without a message.
    if (name.empty() || folder.empty())
        return;
    ReadProfileFile(folder + "\\" + name + ".txt");
}

bool LoadProfileArgument(const std::string& argument) {
    if (argument.empty())
        return true;
    std::string path;
    // An argument that names an existing file is used as it stands; otherwise it is tried as a
    // saved profile's name, so "work" looks for work.txt in the profile folder.
    if (IsFile(argument))
        path = argument;
    else if (const std::string folder = ProfileFolder(); !folder.empty() && IsFile(folder + "\\" + argument + ".txt"))
        path = folder + "\\" + argument + ".txt";
    if (!path.empty() && ReadProfileFile(path))
        return true;
    // When no file was found the message says so; otherwise the file exists but ReadProfileFile
    // refused it, as unreadable or without the header.
    const std::string text =
        path.empty() ? "The profile \"" + std::string(argument) +
                           "\" was not found: no saved profile has that name and no profile file that path."
                     : "The profile \"" + std::string(argument) + "\" could not be read: " + path +
                           " is not a profile file.";
    ShowMessage(g_mainWindow,
                text + "\n\nNo profile was applied. Name a saved profile (File > Save Configuration...) or the full "
                       "path of a profile file.",
                "SEA Creation failed...");
    return false;
}
