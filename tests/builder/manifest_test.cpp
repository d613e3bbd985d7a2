// The application manifest that each shipped program carries, read back
// from its resources as Windows reads it: run as the user who started it
// (never elevated because its name looks like an installer's), on the
// systems from Vista to 11, with nothing that changes how it looks. And
// the builder still looks the same on every system it now names.
#include <gtest/gtest.h>

#include "tests/builder/builder_harness.h"
#include "tolvex_version.h"

namespace {

using namespace harness;

std::string manifest_of(const std::string& program) {
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return "cannot load " + program;
    std::string text = "no manifest";
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
        if (HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

TEST(ProgramManifest, EveryProgramRunsAsItsUserOnTheSystemsItNames) {
    std::vector<std::string> programs = {tolvex_exe()};
#ifdef ZIP_STUB
    programs.push_back(windows_path(ZIP_STUB));
#endif
#ifdef QVX5_STUB
    programs.push_back(windows_path(QVX5_STUB));
#endif
    const struct {
        const char* reason;
        const char* text;
        bool present;
    } rows[] = {
        {"runs as the user who started it", "level=\"asInvoker\"", true},
        {"never with access to other programs' windows", "uiAccess=\"false\"", true},
        {"Windows Vista", "{e2011457-1546-43c5-a5fe-008deee3d3f0}", true},
        {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", true},
        {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", true},
        {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", true},
        {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", true},
        {"no visual styles (a dependency on the common controls)", "dependentAssembly", false},
        {"no DPI setting", "dpiAware", false},
    };
    for (const std::string& program : programs) {
        const std::string manifest = manifest_of(program);
        for (const auto& row : rows)
            EXPECT_EQ(manifest.find(row.text) != std::string::npos, row.present)
                << program << ": " << row.reason << "\n" << manifest;
    }
}

// The version resource, read as Explorer's Properties reads it: the fixed
// version Windows compares and the texts people see, for every program.
TEST(ProgramVersion, EveryProgramCarriesTheProjectsVersion) {
    std::vector<std::string> programs = {tolvex_exe()};
#ifdef ZIP_STUB
    programs.push_back(windows_path(ZIP_STUB));
#endif
#ifdef QVX5_STUB
    programs.push_back(windows_path(QVX5_STUB));
#endif
    const WORD expected[4] = {TOLVEX_VERSION_NUMBERS};
    for (const std::string& program : programs) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
        ASSERT_NE(size, 0u) << program << ": no version resource";
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, info.data())) << program;
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) << program;
        EXPECT_EQ(fixed->dwFileVersionMS, DWORD(expected[0]) << 16 | expected[1]) << program;
        EXPECT_EQ(fixed->dwFileVersionLS, DWORD(expected[2]) << 16 | expected[3]) << program;
        const auto text = [&](const char* name) {
            char* value = nullptr;
            UINT count = 0;
            const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
            return VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &count) && value
                       ? std::string(value)
                       : std::string("(none)");
        };
        EXPECT_EQ(text("FileVersion"), TOLVEX_VERSION) << program;
        EXPECT_EQ(text("ProductVersion"), TOLVEX_VERSION) << program;
        EXPECT_EQ(text("ProductName"), TOLVEX_PRODUCT_NAME) << program;
        EXPECT_EQ(text("LegalCopyright"), TOLVEX_COPYRIGHT) << program;
        const std::string file = program.substr(program.find_last_of("\\/") + 1);
        EXPECT_EQ(text("OriginalFilename"), file) << program;
    }
}

// Declaring Windows 8.1 and later lets the builder learn the system's true
// version, 10.0 on Windows 10 and 11, where it used to be told 6.2: the
// main window keeps its minimise box there as before.
TEST(ProgramManifest, TheMainWindowLooksAsBeforeOnEverySystem) {
    const struct {
        const char* version;  // as Wine names the system it pretends to be
        bool minimise_box;
    } rows[] = {{"vista", false}, {"win7", true}, {"win8", true}, {"win81", true}, {"win10", true}};
    const std::string key = "Software\\Wine\\AppDefaults\\tolvex.exe";
    for (const auto& row : rows) {
        HKEY app = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &app, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(app, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(row.version),
                       DWORD(strlen(row.version) + 1));
        RegCloseKey(app);
        {
            builder b;
            ASSERT_TRUE(b.started()) << row.version;
            EXPECT_EQ((GetWindowLongA(b.main(), GWL_STYLE) & WS_MINIMIZEBOX) != 0, row.minimise_box) << row.version;
        }
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }
}

}  // namespace
