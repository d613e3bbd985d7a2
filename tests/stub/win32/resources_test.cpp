// The built stub programs as the builder will carry them, the ZIP and the
// QVX5 stub alike: a whole number of 1024-byte blocks without the settings
// magic, one icon group 137 with the one 32x32 32-bit image the builder
// replaces, their dialogs and their texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "settings/magic.h"
#include "tests/stub/win32/sea_harness.h"
#include "tests/support/byte_builder.h"

namespace {

// A module loaded as data only: its resources, never its code.
struct data_module {
    // Null when the file cannot be loaded; the test checks this before any resource lookup.
    HMODULE module;
    explicit data_module(const std::string& path) : module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~data_module() {
        if (module)
            FreeLibrary(module);
    }
};

#pragma pack(push, 2)
// One 14-byte entry of an icon group resource; pack(2) keeps the WORD id right after the DWORD
// size, with no padding between entries.
struct group_icon_entry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
// The group's header followed by count entries; entries[1] covers the single entry these tests
// read.
struct group_icon {
    WORD reserved, type, count;
    group_icon_entry entries[1];
};
#pragma pack(pop)

struct stub_case {
    const char* name;
    seamaker::bytes (*program)();
};
// Both stubs go through each test; the name labels failures and names the file written.
const stub_case stubs[] = {{"wendlock_zip", harness::stub_program}, {"wendlock_qvx5", harness::qvx5_stub_program}};

TEST(StubProgram, IsPaddedAndFreeOfTheSettingsMagic) {
    for (const stub_case& s : stubs) {
        seamaker::bytes program = s.program();
        // A stub of 1536 bytes would fail here, since 1536 % 1024 is 512.
        EXPECT_EQ(program.size() % 1024, 0u) << s.name;
        // The magic as its big-endian bytes appear in a settings block; finding them anywhere in
        // the stub fails the test.
        const auto magic = test_support::byte_builder().u32be(settings::magic).bytes;  // as in a file
        EXPECT_EQ(std::search(program.begin(), program.end(), magic.begin(), magic.end()), program.end())
            << s.name;
    }
}

void expect_resources(const std::string& path);

TEST(StubProgram, CarriesOneIconImageDialogsAndTexts) {
    for (const stub_case& s : stubs) {
        // Tags every failure inside expect_resources with the stub being checked.
        SCOPED_TRACE(s.name);
        // work_folder clears what the previous stub left, so this stub's file is the only one
        // there.
        std::string path = harness::work_folder("resources") + "\\" + s.name + ".exe";
        seamaker::write_file(path, s.program());
        expect_resources(path);
    }
}

void expect_resources(const std::string& path) {
    data_module stub(path);
    ASSERT_TRUE(stub.module);

    // Group 137 is looked up by number, not by name, with the icon-group type 14.
    HRSRC group = FindResourceA(stub.module, MAKEINTRESOURCEA(137), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */);
    ASSERT_TRUE(group);
    auto* icons = static_cast<const group_icon*>(LockResource(LoadResource(stub.module, group)));
    ASSERT_EQ(icons->count, 1);
    const group_icon_entry& image = icons->entries[0];
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.bits, 32);
    // 4264 is 40 bytes of header, 32*32*4 = 4096 of colour, and 32 rows of 4 mask bytes = 128.
    EXPECT_EQ(image.bytes, 4264u);
    // The entry's id names the RT_ICON resource holding the image; its size must agree with the
    // group's byte count.
    HRSRC bitmap = FindResourceA(stub.module, MAKEINTRESOURCEA(image.id), MAKEINTRESOURCEA(3) /* RT_ICON */);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(SizeofResource(stub.module, bitmap), 4264u);

    for (const char* dialog : {"PROGRESS", "PASSWORD"})
        EXPECT_TRUE(FindResourceA(stub.module, dialog, MAKEINTRESOURCEA(5) /* RT_DIALOG */)) << dialog;

    struct text {
        unsigned id;
        const char* value;
    };
    const text texts[] = {
        {140, "Varrow Self-Extracting Archive"},
        {141, "Could not make an SMTP connection with server named \""},
        {160, "The required e-mail notification could not be sent. Expansion cannot proceed."},
        {211, "<Recipient's Desktop>"},
        {300, " already exists. Overwrite it?"},
        {301, " exception: "},
        {400, "Software\\Microsoft\\Internet Account Manager"},
        {404, "SMTP Email Address"},
    };
    for (const text& t : texts) {
        // The buffer starts empty, so a missing string compares as empty rather than as leftover
        // bytes.
        char buffer[256] = "";
        LoadStringA(stub.module, t.id, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, t.value) << t.id;
    }
}

}  // namespace
