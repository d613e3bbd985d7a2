// Files dropped from the shell onto the builder, through the real OLE drag
// and drop from another process (tests/support/dropfiles): archives onto the
// General panel's archive field, any file's icon onto the icon wells, and
// never onto a control of a hidden panel.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "builder/resources/resource.h"
#include "assembly/icon.h"
#include "builder/sea/icon_file.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;

constexpr int kArchive = IDC_ARCHIVE, kSeaWell = IDC_SEA_ICON, kPredefined = IDC_PREDEFINED_FIRST,
              kFavorite = IDC_FAVORITE_FIRST;

bool make_shortcut(const std::string& shortcut, const std::string& target) {
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    bool made = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->SetPath(target.c_str())) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, shortcut.c_str(), -1, wide, MAX_PATH);
            made = SUCCEEDED(file->Save(wide, TRUE));
            file->Release();
        }
        link->Release();
    }
    return made;
}

TEST(DropTarget, ArchivesOntoTheArchiveField) {
    const std::string folder = work_folder("drop archives");
    const std::string report = folder + "\\report.Zip", zip2 = folder + "\\report.zip2",
                      seven = folder + "\\report.7z", packrite = folder + "\\data.qvx",
                      long_name = folder + "\\a long archive name.zip", shortcut = folder + "\\to the report.lnk";
    // The archive field holds any path the system takes: no 255-character
    // limit any more.
    const auto path_of_length = [&](std::size_t length) {
        return folder + "\\" + std::string(length - folder.size() - 5, 'p') + ".zip";
    };
    const std::string longest = path_of_length(255), longer = path_of_length(256);
    for (const std::string& file : {report, zip2, seven, packrite, long_name, longest, longer})
        write_file(file, "x");
    ASSERT_TRUE(make_shortcut(shortcut, report));
    char short_name[MAX_PATH] = "";
    ASSERT_TRUE(GetShortPathNameA(long_name.c_str(), short_name, MAX_PATH));
    ASSERT_NE(short_name, long_name);

    builder b;
    HWND general = b.general();
    const POINT field = centre(guidriver::control(general, kArchive));
    const struct {
        const char* why;
        std::vector<std::string> files;
        std::string result;  // the field's text after the drop; empty: refused
    } cases[] = {
        {"report.Zip: the extension compares upper-cased", {report}, report},
        {"a .QVX archive", {packrite}, packrite},
        {".zip2 is no archive", {zip2}, ""},
        {".7z neither", {seven}, ""},
        {"a shortcut gives its target", {shortcut}, report},
        {"a short name becomes the stored long name", {short_name}, long_name},
        {"two files are refused", {report, packrite}, ""},
        {"a path of 255 characters", {longest}, longest},
        {"a path of 256 characters too", {longer}, longer},
    };
    for (const auto& c : cases) {
        guidriver::set_control_text(general, kArchive, "");
        EXPECT_EQ(drag({field}, c.files), c.result.empty() ? 0u : 1u) << c.why;
        EXPECT_EQ(guidriver::control_text(general, kArchive), c.result) << c.why;
    }
    // The dropped archive enables Create like a typed one.
    guidriver::set_control_text(general, kArchive, "");
    drag({field}, {report});
    EXPECT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(b.main(), IDOK); }, 5000));
}

TEST(DropTarget, IconWellsTakeAFilesIconAndHiddenControlsNothing) {
    for (const std::string& name : matching(profile_folder(), "Icon*.ico"))
        DeleteFileA((profile_folder() + "\\" + name).c_str());
    const std::string folder = work_folder("drop icons");
    const std::string archive = folder + "\\data.zip", program = tolvex_exe();
    write_file(archive, "x");
    HICON program_icon = associated_icon(program);
    ASSERT_TRUE(program_icon);
    WriteIconFile(program_icon, folder + "\\expected.ico");
    DestroyIcon(program_icon);
    const std::string expected = read_file(folder + "\\expected.ico");
    ASSERT_EQ(expected.size(), assembly::icon_file_size);

    builder b;
    HWND general = b.general();
    HWND icons = b.panel_with(kPredefined);
    ASSERT_TRUE(icons);
    const POINT field = centre(guidriver::control(general, kArchive));
    const POINT sea_well = centre(guidriver::control(icons, kSeaWell));
    const POINT favorite1 = centre(guidriver::control(icons, kFavorite));
    const POINT favorite2 = centre(guidriver::control(icons, kFavorite + 1));
    const POINT between{(favorite1.x + favorite2.x) / 2, favorite1.y};
    const POINT predefined = centre(guidriver::control(icons, kPredefined));

    // The General panel shows: the SEA icon well's place is not its.
    EXPECT_EQ(drag({sea_well}, {program}), 0u);
    ASSERT_TRUE(b.show(icons));
    // The SEA Icon panel shows: the archive field's place is not its.
    EXPECT_EQ(drag({field}, {archive}), 0u);
    EXPECT_EQ(guidriver::control_text(general, kArchive), "");

    // The frame follows the pointer from favorite to favorite; between them
    // and over a predefined well nothing takes the file. The drop lands on
    // favorite 2, which keeps the program's icon as Icon2.ico.
    EXPECT_EQ(drag({favorite1, between, predefined, favorite2}, {program}), 0b1001u);
    EXPECT_TRUE(guidriver::wait_until([&] { return read_file(profile_folder() + "\\Icon2.ico") == expected; }));
    EXPECT_EQ(matching(profile_folder(), "Icon*.ico").size(), 1u);
    EXPECT_EQ(drag({favorite1, between}, {program}), 0b01u);  // dropped on nothing
    EXPECT_EQ(matching(profile_folder(), "Icon*.ico").size(), 1u);

    // The frame itself, watched on the screen: black around the empty
    // favorite under the pointer, gone from the one it left, and from both
    // when the drag ends elsewhere.
    HWND well3 = guidriver::control(icons, kFavorite + 2), well4 = guidriver::control(icons, kFavorite + 3);
    const auto framed = [](HWND well) {
        RECT area;
        GetClientRect(well, &area);
        POINT edge{area.right - 1, area.bottom / 2};
        ClientToScreen(well, &edge);
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, edge.x, edge.y);
        ReleaseDC(nullptr, screen);
        return colour == RGB(0, 0, 0);
    };
    ASSERT_FALSE(framed(well3) || framed(well4));
    const POINT third = centre(well3), fourth = centre(well4), past{fourth.x + (fourth.x - third.x) / 2, fourth.y};
    // The drag stays on each point until this event moves it on.
    const std::string step_name = "tolvex drop step " + std::to_string(GetCurrentProcessId());
    HANDLE step = CreateEventA(nullptr, FALSE, FALSE, step_name.c_str());
    ASSERT_TRUE(step);
    guidriver::process dragging(drag_command({third, fourth, past}, {program}, step_name));
    EXPECT_TRUE(guidriver::wait_until([&] { return framed(well3) && !framed(well4); })) << "no frame on favorite 3";
    SetEvent(step);
    EXPECT_TRUE(guidriver::wait_until([&] { return framed(well4) && !framed(well3); }))
        << "the frame did not move to favorite 4";
    SetEvent(step);
    EXPECT_TRUE(guidriver::wait_until([&] { return !framed(well3) && !framed(well4); })) << "a frame stayed";
    SetEvent(step);
    const auto code = dragging.wait_exit();
    CloseHandle(step);
    EXPECT_EQ(code.value_or(0x200), 0b011u);
    EXPECT_TRUE(guidriver::wait_until([&] { return !framed(well3) && !framed(well4); }));
    EXPECT_EQ(matching(profile_folder(), "Icon*.ico").size(), 1u);
}

}  // namespace
