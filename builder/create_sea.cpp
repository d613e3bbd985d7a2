// The Create operation and the file names it makes.
//
// Safety beyond the bare sequence: the temporary SEA is removed on every
// failure; a stream error while writing it is shown ("SEA Warning"); a
// failed final copy is reported instead of the success message; and
// converting an archive never touches the archive until the SEA stands
// complete at its target, so a failure halfway leaves the archive as it was.
#include "builder/create_sea.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstdio>

#include "builder/byte_stream.h"
#include "builder/general_panel.h"
#include "builder/main_window.h"
#include "builder/resource.h"
#include "builder/shell_folder.h"
#include "builder/text.h"

namespace {

constexpr int kTempFolderBuffer = 236;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Deletes a file when the operation ends, whatever way it ends.
class CTemporaryFile {
public:
    explicit CTemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~CTemporaryFile() { Remove(); }
    void Remove() { DeleteFileA(m_path.c_str()); }
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Asks every panel for its chunk, in tab order; the first refusal switches
// to that panel and abandons the block.
bool BuildBlock(CByteStream& block, CGeneralPanel*& general) {
    CStreamSink sink(block);
    settings::block_writer writer(sink);
    for (HWND window : g_panels.panels) {
        auto* panel = window ? dynamic_cast<CPanel*>(CWindowObject::FromWindow(window)) : nullptr;
        if (!panel)
            continue;
        const std::uint32_t tag = panel->GetTag();
        if (tag == settings::tag_prop)
            general = dynamic_cast<CGeneralPanel*>(panel);
        if (!writer.write_chunk(tag, [panel](settings::payload_writer& out) { return panel->WriteChunk(out); })) {
            ShowPanelOf(window);
            return false;
        }
    }
    writer.finish();
    return general != nullptr;
}

// The stub resource type for the archive's extension, or null.
const char* StubType(const std::string& archive) {
    const std::string extension = UpperExtension(archive);
    if (extension == ".QVX")
        return "QVX5";
    if (extension == ".ZIP")
        return "ZIP";
    return nullptr;
}

std::size_t NameStart(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string AskTarget() {
    char name[256] = "";
    OPENFILENAMEA chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = g_mainWindow;
    chooser.lpstrFile = name;
    chooser.nMaxFile = sizeof name;
    chooser.lpstrTitle = "Save SEA as";
    chooser.lpstrDefExt = "exe";
    if (!GetSaveFileNameA(&chooser))
        return {};
    return name;
}

std::string TargetPath(SeaTarget target, const std::string& archive) {
    const std::size_t nameStart = NameStart(archive);
    const std::string name = archive.substr(nameStart);
    switch (target) {
    case PromptForName:
        return AskTarget();
    case Desktop: {
        const std::string desktop = GetShellFolder(CSIDL_DESKTOPDIRECTORY);
        return desktop.empty() ? std::string() : desktop + "\\" + name;
    }
    case ArchiveFolder:
        return nameStart ? archive.substr(0, nameStart - 1) + "\\" + name : name;
    case ConvertArchive:
    default:
        return archive;
    }
}

std::string SystemMessage(DWORD error) {
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

bool ReportPlacingFailure(const std::string& target) {
    const std::string text = "The SEA could not be written to " + target + ".\n" + SystemMessage(GetLastError());
    MessageBoxA(g_mainWindow, text.c_str(), "SEA Creation failed...", MB_OK);
    return false;
}

// Copies the finished temporary SEA to its target, never over an existing
// file: with "Replace existing SEA" the old file is deleted first, and a
// file still in the way gives the SEA a numbered name.
bool PlaceSea(const std::string& temporary, std::string& target, bool replace) {
    if (replace)
        DeleteFileA(target.c_str());
    target = MakeUniqueName(target);
    return CopyFileA(temporary.c_str(), target.c_str(), TRUE) != FALSE;
}

bool CreateSeaSteps(bool quiet) {
    CByteStream block;
    if (!block.OpenMemory())
        return false;
    CGeneralPanel* general = nullptr;
    if (!BuildBlock(block, general))
        return false;

    const std::string archive = general->ArchivePath();
    const char* stubType = StubType(archive);
    if (!stubType)
        return false;
    const SeaTarget target = general->Target();
    const bool replace = general->ReplaceExisting();

    const std::string tempName = MakeTempName("SEA_");
    if (tempName.empty())
        return false;
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceExA(self, stubType, MAKEINTRESOURCEA(IDR_STUB), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
    void* stubBytes = loaded ? LockResource(loaded) : nullptr;
    if (!stubBytes)
        return false;

    CTemporaryFile temporary(tempName + ".exe");
    {
        // A leftover file of the same name must not leave stray bytes after
        // the archive: opening for writing does not truncate.
        DeleteFileA(temporary.Path().c_str());
        CByteStream sea, stub, source;
        if (!sea.OpenFile(temporary.Path().c_str(), CByteStream::WriteAccess))
            return false;
        stub.OpenFixed(stubBytes, SizeofResource(self, found));
        if (!source.OpenFile(archive.c_str(), CByteStream::ReadAccess))
            return false;
        sea.CopyFrom(stub, 0, 0);
        sea.CopyFrom(block, 0, 0);
        sea.CopyFrom(source, 0, 0);
    }  // closed and flushed here

    std::string targetPath = TargetPath(target, archive);
    if (targetPath.empty())
        return false;
    targetPath = SeaName(targetPath);
    if (!PlaceSea(temporary.Path(), targetPath, replace))
        return ReportPlacingFailure(targetPath);
    // The SEA is complete at its target; only now may the archive go.
    if (target == ConvertArchive)
        DeleteFileA(archive.c_str());
    temporary.Remove();

    if (!quiet)
        MessageBoxA(g_mainWindow, targetPath.c_str(), "Your SEA file has been created...", MB_OK);
    return true;
}

}  // namespace

bool CreateSea(bool quiet) {
    try {
        return CreateSeaSteps(quiet);
    } catch (const CStepException& error) {
        MessageBoxA(g_mainWindow, error.Text().c_str(), "SEA Warning", MB_OK);
        return false;
    }
}

std::string TickDigits(DWORD tick) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04lu", static_cast<unsigned long>(tick % 10000));
    return digits;
}

std::string MakeTempName(const char* prefix) {
    char folder[kTempFolderBuffer];
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return {};
    return std::string(folder) + prefix + TickDigits(GetTickCount());
}

std::string MakeUniqueName(const std::string& path) {
    if (!Exists(path))
        return path;
    std::string base = path, extension;
    const std::size_t dot = path.rfind('.');
    // Only a dot in the file name itself starts an extension: a dotted
    // folder name must not receive the number.
    if (dot != std::string::npos && dot >= NameStart(path) && path.size() - dot - 1 <= 7) {
        base = path.substr(0, dot);
        extension = path.substr(dot);
    }
    for (int number = 1;; ++number) {
        std::string candidate = base + "_" + std::to_string(number) + extension;
        if (!Exists(candidate))
            return candidate;
    }
}

std::string SeaName(const std::string& target) {
    std::string name = target;
    if (name.size() >= 4 && name[name.size() - 4] == '.')
        name.resize(name.size() - 4);
    return name + ".exe";
}
