// The Create operation: the SEA's assembly and placing.
//
// Safety beyond the bare sequence: the temporary SEA is removed on every
// failure; a stream error while writing it is shown ("SEA Warning"); a
// failed final copy is reported instead of the success message; and
// converting an archive never touches the archive until the SEA stands
// complete at its target, so a failure halfway leaves the archive as it was.
#include "builder/sea/create_sea.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "builder/framework/owner.h"
#include "builder/sea/icon_file.h"
#include "builder/sea/names.h"
#include "builder/sea/request.h"
#include "builder/sea/stub_resource.h"
#include "ui/shell_folder.h"
#include "ui/temp_name.h"

namespace {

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

bool AssembleSea(CSeaRequest& request, bool quiet) {
    const std::string& archive = request.archive;
    const char* stubType = StubType(archive);
    if (!stubType)
        return false;

    const std::string tempName = MakeTempName("SEA_");
    if (tempName.empty())
        return false;
    const CStubBytes stubBytes = FindStub(stubType);
    if (!stubBytes.data)
        return false;

    CTemporaryFile temporary(tempName + ".exe");
    {
        // A leftover file of the same name must not leave stray bytes after
        // the archive: opening for writing does not truncate.
        DeleteFileA(temporary.Path().c_str());
        CByteStream sea, stub, source;
        if (!sea.OpenFile(temporary.Path().c_str(), CByteStream::WriteAccess))
            return false;
        stub.OpenFixed(stubBytes.data, stubBytes.size);
        if (!source.OpenFile(archive.c_str(), CByteStream::ReadAccess))
            return false;
        sea.CopyFrom(stub, 0, 0);
        sea.CopyFrom(request.block, 0, 0);
        sea.CopyFrom(source, 0, 0);
        if (request.icon && request.iconChanged)
            PatchStubIcon(sea, request.icon, stubBytes.size);
    }  // closed and flushed here

    std::string targetPath = TargetPath(request.target, archive);
    if (targetPath.empty())
        return false;
    targetPath = SeaName(targetPath);
    if (!PlaceSea(temporary.Path(), targetPath, request.replace))
        return ReportPlacingFailure(targetPath);
    // The SEA is complete at its target; only now may the archive go. When
    // it cannot (read-only, in use) both files stay and the creator is told,
    // quiet or not: the conversion did not happen as asked.
    if (request.target == ConvertArchive && !DeleteFileA(archive.c_str())) {
        const std::string text = targetPath + "\n\nThe archive " + archive + " could not be removed.\n" +
                                 SystemMessage(GetLastError());
        temporary.Remove();
        MessageBoxA(g_mainWindow, text.c_str(), "Your SEA file has been created...", MB_OK);
        return true;
    }
    temporary.Remove();

    if (!quiet)
        MessageBoxA(g_mainWindow, targetPath.c_str(), "Your SEA file has been created...", MB_OK);
    return true;
}

}  // namespace

bool CreateSea(bool quiet) {
    try {
        CSeaRequest request;
        return CollectRequest(request) && AssembleSea(request, quiet);
    } catch (const CStepException& error) {
        MessageBoxA(g_mainWindow, error.Text().c_str(), "SEA Warning", MB_OK);
        return false;
    }
}
