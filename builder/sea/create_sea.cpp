// The Create operation: the SEA's assembly and placing.
//
// Safety beyond the bare sequence: every failure is shown with what went
// wrong and what to do (an archive that is neither .zip nor .qvx, no
// temporary name, a missing stub, a failed read or write), quiet or not;
// the temporary SEA is removed on every failure; a failed final copy is
// reported instead of the success message; an old SEA is replaced by one
// move of the complete new one, so a failure at any point leaves it whole;
// and converting an archive never touches the archive until the SEA stands
// complete at its target, so a failure halfway leaves the archive as it was.
#include "builder/sea/create_sea.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "assembly/preflight.h"
#include "builder/framework/files.h"
#include "builder/framework/owner.h"
#include "builder/sea/icon_file.h"
#include "builder/sea/names.h"
#include "builder/sea/request.h"
#include "builder/sea/stub_resource.h"
#include "builder/framework/wide_text.h"
#include "foundation/un/exception.h"
#include "ui/temp_name.h"

namespace {

// Deletes a file when the operation ends, whatever way it ends.
class CTemporaryFile {
public:
    explicit CTemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~CTemporaryFile() { Remove(); }
    void Remove() { RemoveFile(m_path); }
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string AskTarget() {
    // As long a name as the system's paths allow.
    std::wstring name(32768, L'\0');
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = g_mainWindow;
    chooser.lpstrFile = name.data();
    chooser.nMaxFile = DWORD(name.size());
    chooser.lpstrTitle = L"Save SEA as";
    chooser.lpstrDefExt = L"exe";
    if (!GetSaveFileNameW(&chooser))
        return {};
    return Utf8(name.c_str());
}

std::string TargetPath(SeaTarget target, const std::string& archive) {
    const std::size_t nameStart = NameStart(archive);
    const std::string name = archive.substr(nameStart);
    switch (target) {
    case PromptForName:
        return AskTarget();
    case Desktop: {
        const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
        return desktop.empty() ? std::string() : desktop + "\\" + name;
    }
    case ArchiveFolder:
        return nameStart ? archive.substr(0, nameStart - 1) + "\\" + name : name;
    case ConvertArchive:
    default:
        return archive;
    }
}

// Every failure of Create ends here: the creator reads what went wrong and
// what to do, in quiet mode as well.
bool Report(const std::string& text) {
    ShowMessage(g_mainWindow, text, "SEA Creation failed...");
    return false;
}

bool ReportPlacingFailure(const std::string& target) {
    return Report("The SEA could not be written to " + target + ".\n" + SystemMessage(GetLastError()));
}

bool ReportWriteFailure(const std::string& temporary, unsigned long error) {
    return Report("The SEA could not be written to the temporary file " + temporary + ".\n" + SystemMessage(error) +
                  "\n\nMake room on that drive, or set TEMP to a folder you can write to, and press Create again.");
}

// The finished SEA is copied into the target's folder under a name of its
// own first (".~SEA" + four digits + ".tmp", the first one free), so that
// the target is only ever replaced by a complete file; empty when the copy
// fails, with the system's error kept.
std::string CopyBeside(const std::string& temporary, const std::string& target) {
    const std::string folder = target.substr(0, NameStart(target));
    std::string beside;
    const bool copied = CreateUnderFreeDigits([&](const std::string& digits) {
        beside = folder + ".~SEA" + digits + ".tmp";
        return CopyFileW(SystemPath(temporary).c_str(), SystemPath(beside).c_str(), TRUE) != FALSE;
    });
    return copied ? beside : std::string();
}

// Puts the finished SEA at its target with one move: with "Replace existing
// SEA" one replacing move, so a failure at any point leaves the old SEA
// whole. Never over an existing file otherwise: a file still in the way
// (or one that cannot be replaced) gives the SEA a numbered name.
bool PlaceSea(const std::string& temporary, std::string& target, bool replace) {
    const std::string beside = CopyBeside(temporary, target);
    if (beside.empty())
        return false;
    if (replace && MoveFileExW(SystemPath(beside).c_str(), SystemPath(target).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    target = MakeUniqueName(target);
    if (MoveFileExW(SystemPath(beside).c_str(), SystemPath(target).c_str(), 0))
        return true;
    const DWORD error = GetLastError();
    RemoveFile(beside);
    SetLastError(error);
    return false;
}

// The recipient's stub must expand every entry: what it would refuse is
// refused here, before any SEA exists, from the archive's listing
// (assembly/preflight.h). Entries that would land on one file are the
// creator's call; a quiet build makes the SEA. False when no SEA is to be made.
bool CheckRecipientExpands(const std::string& archive, bool quiet) {
    yo::file file{yo::path(any::string(Wide(archive)))};
    try {
        file.data().open();
    } catch (const un::exception&) {
        return true;  // the copy reports an archive it cannot read, with the system's words
    }
    const assembly::preflight_findings findings = assembly::preflight_archive(file);
    file.data().close(false);
    constexpr std::size_t shown = 10;
    if (!findings.unreadable.empty())
        return Report("The archive " + archive + " cannot be read as a ZIP or QVX5 archive:\n" +
                      findings.unreadable +
                      "\n\nA SEA of it would not expand. Name a complete archive and press Create again.");
    if (!findings.expands())
        return Report("A SEA of " + archive + " would not expand on the recipient's computer:\n\n" +
                      assembly::refusal_lines(findings, shown) +
                      "\n\nMake the archive again with methods and names the SEA can expand, and press Create "
                      "again.");
    if (findings.clashes.empty() || quiet)
        return true;
    return ShowMessage(g_mainWindow,
                       "Windows would put these entries of " + archive +
                           " into one file (their names differ only in letter case or in trailing dots or "
                           "blanks); the recipient keeps one of each pair:\n\n" +
                           assembly::clash_lines(findings, shown) + "\n\nCreate the SEA anyway?",
                       "SEA Warning", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool AssembleSea(CSeaRequest& request, bool quiet) {
    const std::string& archive = request.archive;
    const char* stubType = StubType(archive);
    if (!stubType || !IsFile(archive))
        return Report("The archive must be a ZIP file (.zip) or a QVX5 file (.qvx):\n" + archive +
                      "\n\nName such an archive on the General panel and press Create again.");
    if (!CheckRecipientExpands(archive, quiet))
        return false;

    const std::string tempName = TempName("SEA_");
    if (tempName.empty())
        return Report("The SEA cannot be assembled: the system names no temporary folder.\n\nSet TEMP to an "
                      "existing folder and press Create again.");
    const CStubBytes stubBytes = FindStub(stubType);
    if (!stubBytes.data)
        return Report(std::string("This copy of the builder does not carry its ") + stubType +
                      " stub, so it cannot make a SEA of this archive.\n\nInstall the builder again.");

    CTemporaryFile temporary(tempName + ".exe");
    try {
        // A leftover file of the same name must not leave stray bytes after
        // the archive: opening for writing does not truncate.
        RemoveFile(temporary.Path());
        CByteStream sea, stub, source;
        if (!sea.OpenFile(temporary.Path().c_str(), CByteStream::WriteAccess, false))
            return ReportWriteFailure(temporary.Path(), GetLastError());
        stub.OpenFixed(stubBytes.data, stubBytes.size);
        if (!source.OpenFile(archive.c_str(), CByteStream::ReadAccess, false))
            return Report("The archive " + archive + " could not be read.\n" + SystemMessage(GetLastError()) +
                          "\n\nClose any program that holds it and press Create again.");
        sea.CopyFrom(stub, 0, 0);
        sea.CopyFrom(request.block, 0, 0);
        sea.CopyFrom(source, 0, 0);
        if (request.icon && request.iconChanged)
            PatchStubIcon(sea, request.icon, stubBytes.size);
        sea.Flush();
    } catch (const CStepException& error) {
        if (error.Text().find("reading") == std::string::npos)
            return ReportWriteFailure(temporary.Path(), error.SystemError());
        // A read that comes up short leaves no system error to show.
        return Report("The archive " + archive + " could not be read" +
                      (error.SystemError() ? ".\n" + SystemMessage(error.SystemError()) : ": it ended early.") +
                      "\n\nPress Create again once no other program is changing it.");
    }

    std::string targetPath = TargetPath(request.target, archive);
    if (targetPath.empty())
        return false;
    targetPath = SeaName(targetPath);
    if (!PlaceSea(temporary.Path(), targetPath, request.replace))
        return ReportPlacingFailure(targetPath);
    // The SEA is complete at its target; only now may the archive go. When
    // it cannot (read-only, in use) both files stay and the creator is told,
    // quiet or not: the conversion did not happen as asked.
    if (request.target == ConvertArchive && !RemoveFile(archive)) {
        const std::string text = targetPath + "\n\nThe archive " + archive + " could not be removed.\n" +
                                 SystemMessage(GetLastError());
        temporary.Remove();
        ShowMessage(g_mainWindow, text, "Your SEA file has been created...");
        return true;
    }
    temporary.Remove();

    if (!quiet)
        ShowMessage(g_mainWindow, targetPath, "Your SEA file has been created...");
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
