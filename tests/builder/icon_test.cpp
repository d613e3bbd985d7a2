// The SEA's icon: the icon file layout for known icons, the patch of a real
// stub's image (and of a stub without one), and the SEA Icon panel driven as
// a creator would: predefined icons, favorites kept across restarts, the
// icon drag, and the profile's icon file. The host's resource tools (wrestool
// and icotool) check that the SEA shows the chosen icon to anyone reading it.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "builder/resources/resource.h"
#include "assembly/icon.h"
#include "assembly/sea.h"
#include "builder/sea/icon_file.h"
#include "tests/builder/builder_harness.h"

namespace {

using namespace harness;
using guidriver::run_on_host;
using guidriver::unix_path;

constexpr int kExpansionPath = IDC_EXPANSION_PATH, kTarget = IDC_SEA_TARGET, kAllowRecipient = IDC_ALLOW_RECIPIENT_PATH,
              kArchiveFolder = 2;
constexpr int kSeaWell = IDC_SEA_ICON, kIconBrowse = IDC_ICON_BROWSE, kPredefined = IDC_PREDEFINED_FIRST,
              kFavorite = IDC_FAVORITE_FIRST;
constexpr int kFileTypes = 0x470;  // the Open dialog's file type box
constexpr std::size_t kImage = 4264;

void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

// The start of the first 32x32 32-bit icon image (its bitmap header) in a
// file's bytes, found independently of the builder's own search.
std::size_t image_position(const std::string& bytes) {
    std::string header;
    put32(header, 40);
    put32(header, 32);
    put32(header, 64);
    for (std::size_t at = bytes.find(header); at != std::string::npos; at = bytes.find(header, at + 1))
        if (at + kImage <= bytes.size() && bytes[at + 14] == 32 && bytes[at + 15] == 0)
            return at;
    return std::string::npos;
}

std::string image_of(const std::string& bytes) {
    const std::size_t at = image_position(bytes);
    return at == std::string::npos ? std::string() : bytes.substr(at, kImage);
}

// An icon resource of the real builder (128 and 129 are the predefined ones).
HICON builder_icon(int id) { return program_icon(tolvex_exe(), id); }

std::string predefined_image(int id) { return icon_image(tolvex_exe(), id); }

// ---- The icon file ------------------------------------------------------------

TEST(IconFile, KnownIconsAreWrittenInTheFixedLayout) {
    // The 22 bytes before the image and the image's bitmap header are the
    // same for every icon.
    std::string front("\0\0\1\0\1\0\x20\x20\0\0\1\0\x20\0", 14);
    put32(front, 4264);
    put32(front, 22);
    put32(front, 40);
    put32(front, 32);
    put32(front, 64);
    front += std::string("\1\0\x20\0\0\0\0\0", 8);
    put32(front, 1024);
    front += std::string(16, '\0');
    ASSERT_EQ(front.size(), 62u);

    // Colour icon: every pixel and mask bit says where it is.
    const auto colour_at = [](int x, int y) { return std::string{char(x * 8), char(y * 8), char(0x80), 0}; };
    const auto mask_row = [](int y) { return std::string{char(y), char(0x0F), char(0xF0), char(0xA5)}; };

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};  // top-down
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(colour);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            std::memcpy(static_cast<char*>(bits) + (y * 32 + x) * 4, colour_at(x, y).data(), 4);
    std::string mask_bits;
    for (int y = 0; y < 32; ++y)
        mask_bits += mask_row(y);
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, mask_bits.data());
    ICONINFO parts{TRUE, 0, 0, mask, colour};
    HICON colour_icon = CreateIconIndirect(&parts);
    ASSERT_TRUE(colour_icon);

    std::string colour_expected = front;
    for (int y = 31; y >= 0; --y)  // bottom-up
        for (int x = 0; x < 32; ++x)
            colour_expected += colour_at(x, y);
    for (int y = 31; y >= 0; --y)
        colour_expected += mask_row(y);

    // Monochrome icon (no colour bitmap): its image half in black and white
    // becomes the colour data, its AND half the mask.
    std::string mono_bits;
    for (int y = 0; y < 32; ++y)
        mono_bits += mask_row(y);
    for (int y = 0; y < 32; ++y)
        mono_bits += std::string{char(0xFF), 0, char(y & 1 ? 0xFF : 0), char(0x81)};
    HBITMAP mono = CreateBitmap(32, 64, 1, 1, mono_bits.data());
    ICONINFO mono_parts{TRUE, 0, 0, mono, nullptr};
    HICON mono_icon = CreateIconIndirect(&mono_parts);
    ASSERT_TRUE(mono_icon);
    std::string mono_expected = front;
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t byte = std::uint8_t(mono_bits[32 * 4 + y * 4 + x / 8]);
            const bool white = byte & (0x80 >> (x % 8));
            mono_expected += white ? std::string("\xFF\xFF\xFF\0", 4) : std::string(4, '\0');
        }
    for (int y = 31; y >= 0; --y)
        mono_expected += mask_row(y);

    // An icon file with only a 16-colour image: written at 32 bits anyway,
    // each pixel its palette colour.
    const auto palette = [](int i) { return std::string{char(i * 16), char(255 - i * 16), char(i * 8), 0}; };
    const auto index_at = [](int x, int y) { return (x + 3 * y) % 16; };
    std::string sixteen("\0\0\1\0\1\0\x20\x20\x10\0\1\0\4\0", 14);
    put32(sixteen, 40 + 64 + 512 + 128);
    put32(sixteen, 22);
    put32(sixteen, 40);
    put32(sixteen, 32);
    put32(sixteen, 64);
    sixteen += std::string("\1\0\4\0", 4) + std::string(24, '\0');
    for (int i = 0; i < 16; ++i)
        sixteen += palette(i);
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; x += 2)
            sixteen += char(index_at(x, y) << 4 | index_at(x + 1, y));
    for (int y = 31; y >= 0; --y)
        sixteen += mask_row(y);
    const std::string sixteen_path = work_folder("16 colours") + "\\sixteen.ico";
    write_file(sixteen_path, sixteen);
    HICON sixteen_icon = static_cast<HICON>(LoadImageA(nullptr, sixteen_path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
    ASSERT_TRUE(sixteen_icon);
    std::string sixteen_expected = front;
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; ++x)
            sixteen_expected += palette(index_at(x, y));
    for (int y = 31; y >= 0; --y)
        sixteen_expected += mask_row(y);

    const struct {
        const char* name;
        HICON icon;
        const std::string& expected;
    } cases[] = {{"colour", colour_icon, colour_expected},
                 {"monochrome", mono_icon, mono_expected},
                 {"16 colours", sixteen_icon, sixteen_expected}};
    for (const auto& c : cases) {
        const std::string written = icon_file_of(c.icon);
        ASSERT_EQ(written.size(), assembly::icon_file_size) << c.name;
        EXPECT_EQ(written.substr(0, 62), front) << c.name;
        EXPECT_TRUE(written == c.expected) << c.name << ": the pixels or the mask differ";
    }
    for (HICON icon : {colour_icon, mono_icon, sixteen_icon})
        DestroyIcon(icon);
    for (HBITMAP bitmap : {colour, mask, mono})
        DeleteObject(bitmap);

    // No icon: no file.
    const std::string none = work_folder("no icon") + "\\none.ico";
    WriteIconFile(nullptr, none);
    EXPECT_FALSE(exists(none));
}

#ifdef ZIP_STUB
TEST(IconFile, PatchReplacesOnlyTheStubsImage) {
    const std::string stub = read_file(windows_path(ZIP_STUB));
    const std::size_t position = image_position(stub);
    ASSERT_NE(position, std::string::npos) << "the stub carries no 32x32 32-bit image";
    // What follows the stub in the SEA holds a look-alike image header: in
    // an archive it would be somebody's file, never to be touched.
    std::string rest(3000, 'a');
    rest.replace(1000, 16, stub.substr(position, 16));

    std::string eight_bit = stub;  // a stub whose only image has 8 bits
    eight_bit[position + 14] = 8;

    HICON icon = builder_icon(129);
    ASSERT_TRUE(icon);
    const std::string icon_file = icon_file_of(icon);
    const struct {
        const char* why;
        const std::string& stub;
        bool patched;
    } cases[] = {{"a stub with the image", stub, true}, {"a stub with only an 8-bit image", eight_bit, false}};
    const std::string folder = work_folder("patch");
    for (const auto& c : cases) {
        const std::string before = c.stub + rest;
        const std::string archive = folder + "\\rest.zip", sea = folder + "\\sea.exe";
        write_file(archive, rest);
        assembly::request request;
        request.archive = archive;
        request.icon.assign(icon_file.begin(), icon_file.end());
        assembly::write_sea({c.stub.begin(), c.stub.end()}, request, sea, nullptr);
        std::string expected = before;
        if (c.patched)
            expected.replace(position, kImage, icon_file.substr(assembly::icon_image_offset));
        const std::string after = read_file(sea);
        ASSERT_EQ(after.size(), before.size()) << c.why;
        EXPECT_TRUE(after == expected) << c.why;
    }
    DestroyIcon(icon);
}

// ---- The SEA Icon panel ------------------------------------------------------

// Presses on the SEA icon well, moves over each well in turn and releases.
void drag_sea_icon(HWND panel, std::initializer_list<int> over) {
    PostMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, centre_in(panel, GetDlgItem(panel, kSeaWell)));
    LPARAM last = 0;
    for (int id : over) {
        last = centre_in(panel, GetDlgItem(panel, id));
        PostMessageA(panel, WM_MOUSEMOVE, MK_LBUTTON, last);
    }
    PostMessageA(panel, WM_LBUTTONUP, 0, last);
}

void clear_favorites() {
    for (const std::string& name : matching(profile_folder(), "Icon*.ico"))
        DeleteFileA((profile_folder() + "\\" + name).c_str());
}

// A builder set up to make folder\data.exe from a sample ZIP, its SEA Icon
// panel shown.
struct icon_session {
    std::string folder;
    builder b;
    HWND panel = nullptr;

    explicit icon_session(const std::string& name, const std::string& arguments = "") : folder(work_folder(name)), b(arguments) {
        CopyFileA(fixture("infozip_sample.zip").c_str(), (folder + "\\data.zip").c_str(), FALSE);
        b.set_archive(folder + "\\data.zip");
        guidriver::select_row(b.general(), kTarget, kArchiveFolder);
        guidriver::set_check(b.general(), kAllowRecipient, false);
        guidriver::set_control_text(b.general(), kExpansionPath, folder + "\\out");
        panel = b.panel(settings::tag_icon);
    }

    // Creates the SEA and gives its 32x32 32-bit image.
    std::string create() {
        b.click_create();
        const box closing = answer_box(b.pid());
        EXPECT_EQ(closing.caption, created_caption);
        EXPECT_EQ(closing.text, folder + "\\data.exe");
        return image_of(read_file(folder + "\\data.exe"));
    }
};

TEST(IconPanel, PredefinedIconsAndTheChangedFlag) {
    const std::string stub_image = image_of(read_file(windows_path(ZIP_STUB)));
    const std::string icon128 = predefined_image(128), icon129 = predefined_image(129);
    ASSERT_NE(icon128, stub_image);
    ASSERT_NE(icon129, icon128);
    // Predefined icon 128 is the program's own, as the shell shows it.
    HICON program = associated_icon(tolvex_exe());
    ASSERT_TRUE(program);
    EXPECT_TRUE(icon_file_of(program).substr(assembly::icon_image_offset) == icon128);
    DestroyIcon(program);

    icon_session s("predefined");
    ASSERT_TRUE(s.panel);
    // The SEA icon well starts with icon 128 but unchanged: the stub keeps
    // its own icon, byte for byte.
    EXPECT_TRUE(s.create() == stub_image) << "an untouched icon patched the stub";

    const struct {
        const char* why;
        int well;
        const std::string& image;
    } clicks[] = {
        {"icon 129", kPredefined + 1, icon129},
        {"icon 128 after 129: the flag stays set", kPredefined, icon128},
        {"an empty predefined well does nothing", kPredefined + 2, icon128},
        {"an empty favorite does nothing", kFavorite + 7, icon128},
    };
    clear_favorites();
    for (const auto& c : clicks) {
        click_well(s.panel, c.well);
        EXPECT_TRUE(s.create() == c.image) << c.why;
    }
    // Only the image changed: the rest of the stub is the resource's.
    std::string sea = read_file(s.folder + "\\data.exe");
    const std::string stub = read_file(windows_path(ZIP_STUB));
    sea.replace(image_position(stub), kImage, stub_image);
    EXPECT_TRUE(sea.compare(0, stub.size(), stub) == 0);
}

// What icotool lists for an icon file of one 32x32 32-bit image.
constexpr const char* kOneImageListing = "--icon --index=1 --width=32 --height=32 --bit-depth=32 --palette-size=0\n";

TEST(IconPanel, ResourceToolsFindTheChosenIconInTheSea) {
    const std::string icon129 = predefined_image(129);
    icon_session s("resource tools");
    click_well(s.panel, kPredefined + 1);
    ASSERT_TRUE(s.create() == icon129);

    // The host's resource tools read the SEA as any program: its icon group
    // 137, extracted as an icon file, holds the chosen icon's image, and an
    // icon viewer sees one 32x32 image in it.
    const std::string folder = unix_path(s.folder);
    ASSERT_EQ(run_on_host("wrestool -x -t 14 -n 137 -o '" + folder + "/sea.ico' '" + folder + "/data.exe' && icotool -l '" +
                              folder + "/sea.ico' >'" + folder + "/listing.txt'",
                          s.folder),
              0)
        << "wrestool or icotool (Debian icoutils) failed";
    const std::string extracted = read_file(s.folder + "\\sea.ico");
    // wrestool pads the file with zeros behind the one image.
    ASSERT_GE(extracted.size(), assembly::icon_file_size);
    EXPECT_TRUE(extracted.substr(assembly::icon_image_offset, kImage) == icon129) << "the SEA's icon group shows another image";
    EXPECT_EQ(read_file(s.folder + "\\listing.txt"), kOneImageListing);

    // The builder's own icon files (profiles, favorites) open there too, and
    // their image decodes.
    HICON icon = builder_icon(128);
    ASSERT_TRUE(icon);
    WriteIconFile(icon, s.folder + "\\written.ico");
    DestroyIcon(icon);
    ASSERT_EQ(run_on_host("icotool -l '" + folder + "/written.ico' >'" + folder + "/written.txt' && icotool -x -o '" +
                              folder + "/written.png' '" + folder + "/written.ico'",
                          s.folder),
              0);
    EXPECT_EQ(read_file(s.folder + "\\written.txt"), kOneImageListing);
    EXPECT_EQ(read_file(s.folder + "\\written.png").substr(1, 3), "PNG");
}

TEST(IconPanel, BrowseAndADropGiveAFilesIcon) {
    const std::string icon129 = predefined_image(129);
    icon_session s("browse icon");
    const std::string chosen = s.folder + "\\chosen.ico";
    HICON icon = builder_icon(129);
    ASSERT_TRUE(icon);
    WriteIconFile(icon, chosen);
    DestroyIcon(icon);

    ASSERT_TRUE(guidriver::click(s.panel, kIconBrowse));
    HWND open = guidriver::wait_window(s.b.pid(), "Select a file's icon...", "#32770");
    ASSERT_TRUE(open);
    // Programs are offered first, then every file.
    EXPECT_EQ(guidriver::text(guidriver::control(open, kFileTypes)), "Program Files");
    ASSERT_TRUE(guidriver::select_row(open, kFileTypes, 1));
    EXPECT_EQ(guidriver::text(guidriver::control(open, kFileTypes)), "All Files");
    ASSERT_TRUE(guidriver::choose_file(open, chosen));
    ASSERT_TRUE(guidriver::wait_gone(open));
    EXPECT_TRUE(s.create() == icon129);

    // The builder itself dropped on the SEA icon well: its program icon.
    HICON program = associated_icon(tolvex_exe());
    ASSERT_TRUE(program);
    const std::string program_image = icon_file_of(program).substr(assembly::icon_image_offset);
    DestroyIcon(program);
    ASSERT_NE(program_image, icon129);
    EXPECT_EQ(drag({centre(guidriver::control(s.panel, kSeaWell))}, {tolvex_exe()}), 1u);
    EXPECT_TRUE(s.create() == program_image);
}

TEST(IconPanel, FavoritesAreKeptAndTheIconDragFillsThem) {
    clear_favorites();
    const std::string icon129 = predefined_image(129);
    const std::string favorite3 = profile_folder() + "\\Icon3.ico";
    {
        icon_session s("favorites");
        click_well(s.panel, kPredefined + 1);
        // Released over the SEA icon well itself or over a predefined well:
        // nothing; released over favorite 3: the SEA icon is stored there.
        drag_sea_icon(s.panel, {kSeaWell});
        drag_sea_icon(s.panel, {kPredefined + 3});
        drag_sea_icon(s.panel, {kFavorite, kFavorite + 2});
        ASSERT_TRUE(guidriver::wait_until([&] { return read_file(favorite3).size() == assembly::icon_file_size; }));
        EXPECT_TRUE(read_file(favorite3).substr(assembly::icon_image_offset) == icon129);
        EXPECT_EQ(matching(profile_folder(), "Icon*.ico").size(), 1u) << "another favorite was written";
        EXPECT_TRUE(s.create() == icon129);
    }
    // After a restart favorite 3 shows the icon again: its click makes the
    // SEA carry it.
    icon_session s("favorites again");
    click_well(s.panel, kPredefined + 1);
    click_well(s.panel, kPredefined);
    click_well(s.panel, kFavorite + 2);
    EXPECT_TRUE(s.create() == icon129);
}

// A window's client area as the screen shows it, pixel by pixel.
std::vector<std::uint32_t> screen_pixels(HWND window) {
    RECT area;
    GetClientRect(window, &area);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), area.right, -area.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, area.right, area.bottom, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(first, first + std::size_t(area.right) * std::size_t(area.bottom));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The wells by keyboard, with real keys through the builder's dialog
// handling: Tab reaches the predefined icons and then the favorites, one
// stop each, at the well focused last; the arrows, Home and End move within
// a group as its wells stand; the focused well, and only it, looks
// different. Space and Enter choose a well (Enter without pressing
// Create), Insert keeps the SEA icon in a favorite.
TEST(IconPanel, TheWellsByKeyboard) {
    clear_favorites();
    const std::string icon128 = predefined_image(128), icon129 = predefined_image(129);
    icon_session s("icon keys");
    ASSERT_TRUE(s.panel);
    const auto well = [&](int id) { return guidriver::control(s.panel, id); };
    ASSERT_TRUE(guidriver::bring_to_front(s.b.main()));
    ASSERT_TRUE(s.b.focus(well(kIconBrowse)));
    // Every well as it looks without the focus, once the panel is drawn
    // (two looks in a row alike).
    std::map<int, std::vector<std::uint32_t>> unfocused;
    ASSERT_TRUE(guidriver::wait_until([&] {
        std::map<int, std::vector<std::uint32_t>> now;
        for (int id : {kPredefined, kPredefined + 1})
            now[id] = screen_pixels(well(id));
        for (int i = 0; i < IDC_FAVORITE_COUNT; ++i)
            now[kFavorite + i] = screen_pixels(well(kFavorite + i));
        return std::exchange(unfocused, now) == now;
    }));
    // The focus on the well, which alone looks other than unfocused.
    const auto on = [&](int id) {
        return guidriver::wait_until([&] {
            if (guidriver::focus_of(s.panel) != well(id))
                return false;
            for (const auto& [other, pixels] : unfocused)
                if ((screen_pixels(well(other)) == pixels) == (other == id))
                    return false;
            return true;
        });
    };

    const struct {
        WORD key;
        bool shift;
        int focus;
        const char* why;
    } moves[] = {
        {VK_TAB, false, kPredefined, "Tab after Browse: the first predefined icon"},
        {VK_RIGHT, false, kPredefined + 1, "Right: the next icon"},
        {VK_RIGHT, false, kPredefined + 1, "the empty wells are passed over"},
        {VK_LEFT, false, kPredefined, "Left"},
        {VK_END, false, kPredefined + 1, "End: the last icon"},
        {VK_TAB, false, kFavorite, "Tab: the favorites, one stop after the predefined ones"},
        {VK_DOWN, false, kFavorite + 4, "Down: the row below"},
        {VK_DOWN, false, kFavorite + 4, "nothing below the second row"},
        {VK_RIGHT, false, kFavorite + 5, "Right"},
        {VK_UP, false, kFavorite + 1, "Up: the row above"},
        {VK_END, false, kFavorite + 7, "End: the last favorite"},
        {VK_LEFT, false, kFavorite + 6, "Left"},
        {VK_HOME, false, kFavorite, "Home: the first favorite"},
        {VK_LEFT, false, kFavorite, "nothing before the first"},
        {VK_RIGHT, false, kFavorite + 1, "Right"},
        {VK_TAB, true, kPredefined + 1, "Shift+Tab: back to the predefined icon focused last"},
        {VK_TAB, false, kFavorite + 1, "Tab: on to the favorite focused last"},
        {VK_TAB, true, kPredefined + 1, "Shift+Tab"},
        {VK_TAB, true, kIconBrowse, "Shift+Tab: back to Browse"},
    };
    for (const auto& m : moves) {
        guidriver::press_key(m.key, m.shift);
        const bool reached = m.focus == kIconBrowse
                                 ? guidriver::wait_until([&] { return guidriver::focus_of(s.panel) == well(kIconBrowse); })
                                 : on(m.focus);
        ASSERT_TRUE(reached) << m.why;
    }

    // Space chooses icon 129, Insert keeps it as favorite 6, Enter chooses
    // icon 128 and Create stays unpressed; Space on favorite 6 gives 129
    // again. Each row ends with a move to a well: once the focus is there,
    // every key before it was handled.
    const std::string favorite6 = profile_folder() + "\\Icon6.ico";
    struct key {
        WORD code;
        bool shift = false;
    };
    const struct {
        std::initializer_list<key> keys;
        int end;
        const std::string& image;
        const char* why;
    } choices[] = {
        {{{VK_TAB}, {VK_SPACE}, {VK_LEFT}}, kPredefined, icon129, "Space on icon 129"},
        {{{VK_TAB}, {VK_TAB}, {VK_DOWN}, {VK_INSERT}, {VK_TAB, true}, {VK_RETURN}, {VK_RIGHT}}, kPredefined + 1, icon128,
         "Insert on favorite 6, then Enter on icon 128"},
        {{{VK_TAB}, {VK_TAB}, {VK_SPACE}, {VK_LEFT}}, kFavorite + 4, icon129, "Space on favorite 6"},
    };
    for (const auto& c : choices) {
        ASSERT_TRUE(guidriver::bring_to_front(s.b.main()));
        ASSERT_TRUE(s.b.focus(well(kIconBrowse)));
        for (const key& k : c.keys)
            guidriver::press_key(k.code, k.shift);
        ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::focus_of(s.panel) == well(c.end); }))
            << c.why << ": the keys did not end on the well (a box is up?)";
        ASSERT_TRUE(s.b.settle());
        ASSERT_TRUE(no_box(s.b.pid())) << c.why << ": a key pressed Create";
        EXPECT_TRUE(s.create() == c.image) << c.why;
    }
    // A missing file fails here with this message, not as an exception.
    const std::string kept = read_file(favorite6);
    EXPECT_TRUE(kept.size() > assembly::icon_image_offset && kept.substr(assembly::icon_image_offset) == icon129)
        << "Insert kept no icon in favorite 6";
    EXPECT_EQ(matching(profile_folder(), "Icon*.ico").size(), 1u) << "another favorite was written";
}

TEST(IconPanel, TheProfilesIconFileComesBackAndAMissingOneChangesNothing) {
    const std::string stub_image = image_of(read_file(windows_path(ZIP_STUB)));
    const std::string icon129 = predefined_image(129);
    const std::string profile = profile_folder() + "\\Icon Profile.txt";
    const std::string icon_path = profile_folder() + "\\Icon Profile.ICO";
    DeleteFileA(profile.c_str());
    DeleteFileA(icon_path.c_str());
    {
        icon_session s("profile icon");
        click_well(s.panel, kPredefined + 1);
        ASSERT_TRUE(guidriver::choose_menu_item(s.b.main(), IDM_SAVE_PROFILE));
        HWND save = guidriver::wait_window(s.b.pid(), "Save Varrow Self-Extracting Profile", "#32770");
        ASSERT_TRUE(save);
        guidriver::set_control_text(save, IDC_PROFILE_NAME, "Icon Profile");
        ASSERT_TRUE(guidriver::wait_until([&] { return guidriver::enabled(save, IDOK); }));
        ASSERT_TRUE(guidriver::click(save, IDOK));
        ASSERT_TRUE(guidriver::wait_until(
            [&] { return read_file(profile).find("PANEL_ID=icon\r\nICON_FILE=" + icon_path + "\r\nPANEL_END\r\n") != std::string::npos; }))
            << read_file(profile);
        EXPECT_TRUE(read_file(icon_path).substr(assembly::icon_image_offset) == icon129);
    }
    const struct {
        const char* why;
        bool keep_icon_file;
        const std::string& image;
    } cases[] = {{"the icon file gives the SEA icon", true, icon129},
                 {"a deleted icon file keeps the current icon", false, stub_image}};
    for (const auto& c : cases) {
        if (!c.keep_icon_file) {
            ASSERT_TRUE(DeleteFileA(icon_path.c_str()));
        }
        icon_session s("profile icon", "-profile \"Icon Profile\"");
        EXPECT_TRUE(s.create() == c.image) << c.why;
    }
}
#endif

}  // namespace
