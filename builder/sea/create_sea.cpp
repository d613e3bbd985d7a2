// The Create operation: the panels' request, the SEA's assembly and
// placing (assembly/sea.h), and what the creator sees of them.
//
// Safety beyond the bare sequence: every failure is shown with what went
// wrong and what to do (an archive that is neither .zip nor .qvx, no
// temporary name, a missing stub, a failed read or write), quiet or not;
// the temporary SEA is removed on every failure and on Cancel; a failed
// final copy is reported instead of the success message; an old SEA is
// replaced by one move of the complete new one, so a failure at any point
// leaves it whole; and converting an archive never touches the archive until
// the SEA stands complete at its target, so a failure halfway leaves the
// archive as it was.
#include "builder/sea/create_sea.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include "assembly/names.h"
#include "assembly/preflight.h"
#include "assembly/sea.h"
#include "builder/framework/files.h"
#include "builder/framework/owner.h"
#include "builder/resources/resource.h"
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

// Create's progress box: a bar and Cancel, shown for a SEA large enough to
// take a while to write (a small one is done before a box could be read),
// never in a quiet build, which shows nothing but a failure.
// Writing and placing are two equal halves of the bar. While it shows, the
// main window is disabled and every window's messages are handled at each
// report, so the builder keeps painting and Cancel is answered at once.
class CProgressBox {
public:
    // From this many bytes on a SEA gets the box.
    static constexpr std::uint64_t kLargeSea = 32ull << 20;
    static constexpr int kSteps = 1000;

    explicit CProgressBox(bool quiet) : m_quiet(quiet) {}
    ~CProgressBox() { Close(); }
    CProgressBox(const CProgressBox&) = delete;
    CProgressBox& operator=(const CProgressBox&) = delete;

    // The callback for one half (0 writing, 1 placing).
    assembly::progress Half(int half) {
        return [this, half](std::uint64_t done, std::uint64_t total) { return Report(half, done, total); };
    }

    void Close() {
        if (!m_box)
            return;
        // The owner first, so the focus goes back to it.
        EnableWindow(g_mainWindow, TRUE);
        DestroyWindow(m_box);
        m_box = nullptr;
    }

private:
    static INT_PTR CALLBACK Procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(box, DWLP_USER, lparam);
            return TRUE;
        }
        if ((message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE) {
            reinterpret_cast<CProgressBox*>(GetWindowLongPtrA(box, DWLP_USER))->m_cancelled = true;
            EnableWindow(GetDlgItem(box, IDCANCEL), FALSE);
            return TRUE;
        }
        return FALSE;
    }

    bool Report(int half, std::uint64_t done, std::uint64_t total) {
        if (!m_box && total >= kLargeSea && !m_cancelled && !m_quiet) {
            m_box = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CREATE_PROGRESS), g_mainWindow,
                                       Procedure, reinterpret_cast<LPARAM>(this));
            if (m_box) {
                SendDlgItemMessageA(m_box, IDC_CREATE_PROGRESS, PBM_SETRANGE32, 0, kSteps);
                EnableWindow(g_mainWindow, FALSE);
                ShowWindow(m_box, SW_SHOW);
            }
        }
        if (!m_box)
            return true;
        const int step = int((half + double(done) / double(total ? total : 1)) * kSteps / 2);
        SendDlgItemMessageA(m_box, IDC_CREATE_PROGRESS, PBM_SETPOS, WPARAM(step), 0);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // For the main loop, which ends too; the SEA is not finished.
                PostQuitMessage(int(message.wParam));
                m_cancelled = true;
                break;
            }
            if (!IsDialogMessageA(m_box, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        return !m_cancelled;
    }

    bool m_quiet;
    HWND m_box = nullptr;
    bool m_cancelled = false;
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

std::string TargetPath(assembly::sea_target target, const std::string& archive) {
    const std::size_t nameStart = assembly::name_start(archive);
    const std::string name = archive.substr(nameStart);
    switch (target) {
    case assembly::sea_target::prompt_for_name:
        return AskTarget();
    case assembly::sea_target::desktop: {
        const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
        return desktop.empty() ? std::string() : desktop + "\\" + name;
    }
    case assembly::sea_target::archive_folder:
        return nameStart ? archive.substr(0, nameStart - 1) + "\\" + name : name;
    case assembly::sea_target::convert_archive:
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

bool ReportWriteFailure(const std::string& temporary, unsigned long error) {
    return Report("The SEA could not be written to the temporary file " + temporary + ".\n" + SystemMessage(error) +
                  "\n\nMake room on that drive, or set TEMP to a folder you can write to, and press Create again.");
}

// The assembly's failure while writing the temporary SEA, in the creator's
// words; Cancel is the creator's own choice and shows nothing.
bool ReportAssemblyFailure(const assembly::file_error& error, const std::string& archive,
                           const std::string& temporary) {
    switch (error.what) {
    case assembly::file_error::opening:
        return Report("The archive " + archive + " could not be read.\n" + SystemMessage(error.code) +
                      "\n\nClose any program that holds it and press Create again.");
    case assembly::file_error::reading:
        // A read that comes up short leaves no system error to show.
        return Report("The archive " + archive + " could not be read" +
                      (error.code ? ".\n" + SystemMessage(error.code) : ": it ended early.") +
                      "\n\nPress Create again once no other program is changing it.");
    case assembly::file_error::writing:
    default:
        return ReportWriteFailure(temporary, error.code);
    }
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

bool AssembleSea(assembly::request& request, bool quiet) {
    const std::string& archive = request.archive;
    const assembly::stub_kind* stub = assembly::stub_for(archive);
    if (!stub || !IsFile(archive))
        return Report("The archive must be a ZIP file (.zip) or a QVX5 file (.qvx):\n" + archive +
                      "\n\nName such an archive on the General panel and press Create again.");
    if (!CheckRecipientExpands(archive, quiet))
        return false;

    const std::string tempName = TempName("SEA_");
    if (tempName.empty())
        return Report("The SEA cannot be assembled: the system names no temporary folder.\n\nSet TEMP to an "
                      "existing folder and press Create again.");
    const std::vector<std::uint8_t> stubBytes = FindStub(stub->type);
    if (stubBytes.empty())
        return Report(std::string("This copy of the builder does not carry its ") + stub->type +
                      " stub, so it cannot make a SEA of this archive.\n\nInstall the builder again.");

    CTemporaryFile temporary(tempName + ".exe");
    CProgressBox progress(quiet);
    try {
        assembly::write_sea(stubBytes, request, temporary.Path(), progress.Half(0));
    } catch (const assembly::file_error& error) {
        progress.Close();
        return ReportAssemblyFailure(error, archive, temporary.Path());
    } catch (const assembly::cancelled&) {
        return false;
    }

    std::string targetPath = TargetPath(request.target, archive);
    if (targetPath.empty())
        return false;
    try {
        targetPath = assembly::place_sea(temporary.Path(), assembly::sea_name(targetPath), request.replace,
                                         progress.Half(1));
    } catch (const assembly::file_error& error) {
        progress.Close();
        return Report("The SEA could not be written to " + error.path + ".\n" + SystemMessage(error.code));
    } catch (const assembly::cancelled&) {
        return false;
    }
    progress.Close();
    // The SEA is complete at its target; only now may the archive go. When
    // it cannot (read-only, in use) both files stay and the creator is told,
    // quiet or not: the conversion did not happen as asked.
    if (request.target == assembly::sea_target::convert_archive && !RemoveFile(archive)) {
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
    assembly::request request;
    const bool collected = quiet ? CollectQuietRequest(request) : CollectRequest(request);
    return collected && AssembleSea(request, quiet);
}
