// tolvex: start-up, the message loop and clean-up.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>


#include "builder/framework/command_line.h"
#include "builder/framework/help.h"
#include "builder/framework/main_window.h"
#include "builder/framework/startup.h"
#include "builder/framework/wide_text.h"
#include "ui/rich_text_editor.h"
#include "ui/program_file.h"
#include "ui/system_library.h"

namespace {

// Wide: an install folder named in another script still finds the help file.
void FillProgramFolder() {
    const std::string path = Utf8(ProgramFileW());
    const std::size_t slash = path.rfind('\\');
    g_start.programFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int VersionClass() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return version.dwMinorVersion < 10 ? 1 : 2;
    if (version.dwMajorVersion < 5)
        return 3;
    // The manifest names Windows 8.1 and later, so they report their own
    // version (10.0 on Windows 10 and 11); unnamed, they reported 6.2, and
    // they keep the class that gave them.
    if (version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion > 2))
        return 5;
    return version.dwMinorVersion == 0 ? 4 : 5;
}

void RunMessageLoop(HWND main) {
    MSG message;
    while (!CMainWindow::EndCode() && GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!CMainWindow::SwitchPanelByKey(message) && !IsDialogMessageA(main, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    FillProgramFolder();
    HMODULE commonControls = LoadCommonControls(ICC_TAB_CLASSES | ICC_PROGRESS_CLASS);
    HMODULE richEdit = LoadSystemLibrary(L"RICHED32.DLL");  // the Notification panel falls back without it
    CRichTextEditor::RegisterClipboardFormats();
    OleInitialize(nullptr);
    g_start.versionClass = VersionClass();

    ApplyArguments(SplitCommandLine(CommandLineArguments().c_str()));
    if (g_start.quiet && !g_start.unusableArgument.empty()) {
        ShowUnusableArgument();
        g_start.exitStatus = kExitUnusableCommandLine;
    } else if (HWND main = CMainWindow::Create(instance)) {
        // Creating the window applies the profile argument and runs a quiet build.
        if (!g_start.quiet) {
            ShowWindow(main, SW_SHOWNORMAL);
            SetForegroundWindow(main);
            RunMessageLoop(main);
        }
        DestroyWindow(main);
    }

    CloseHelp();
    OleUninitialize();
    if (richEdit)
        FreeLibrary(richEdit);
    if (commonControls)
        FreeLibrary(commonControls);
    return g_start.exitStatus;
}
