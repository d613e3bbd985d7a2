// The QVX5 stub as a recipient meets it under Wine: a SEA of an archive our
// writer made expands with its Greek and Japanese names, times and
// attributes, with each compression method and encrypted; a second run
// asks before replacing and replaces what the first left read-only; a
// damaged fork shows the reader's message.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/stub/win32/sea_harness.h"
#include "tests/support/qvx5/maker.h"
#include "tests/support/qvx5/win32/check_tree.h"

namespace {

using namespace harness;
using test_support::qvx5_maker;
using test_support::windows_item;

// A fresh work folder for the SEA, with the destination "out" in it.
struct folders {
    std::string work, out;
    explicit folders(const std::string& test) : work(work_folder(test)), out(work + "\\out") {
        CreateDirectoryA(out.c_str(), nullptr);
    }
};

TEST(Qvx5Stub, ExpandsTheSampleTreeWithNamesTimesAndAttributes) {
    const folders f("qvx5 sample");
    const std::string& out = f.out;
    const std::string sea = write_qvx5_sea(f.work, "sample", general(out), test_support::sample_archive());
    guidriver::process run(command_for(sea));
    ASSERT_TRUE(ended_without_message(run)) << describe_windows(run.id());
    EXPECT_EQ(test_support::sample_difference(out), "");
}

// The sample tree compressed with each method the writer has.
TEST(Qvx5Stub, ExpandsEveryMethod) {
    for (const std::uint8_t method : {format::qvx5::method_isp, format::qvx5::method_quorvel}) {
        const std::string m = std::to_string(method);
        const folders f("qvx5 method " + m);
        format::qvx5::write_options options;
        options.method = method;
        const std::string sea = write_qvx5_sea(f.work, "method" + m, general(f.out),
                                               test_support::sample_archive(options));
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_without_message(run)) << m << describe_windows(run.id());
        EXPECT_EQ(test_support::sample_difference(f.out), "") << m;
    }
}

// An encrypted archive asks for its password as a ZIP does: the right one
// expands it, a wrong one shows the reader's message and makes nothing.
TEST(Qvx5Stub, AsksForThePasswordAndChecksIt) {
    const folders f("qvx5 password");
    const std::string sea = write_qvx5_sea(
        f.work, "secret", general(f.out),
        test_support::sample_archive({format::qvx5::method_quorvel, std::string(password)}));
    {  // a wrong one first: nothing is made
        guidriver::process run(command_for(sea));
        HWND dialog = wait_password(run.id());
        ASSERT_TRUE(dialog) << describe_windows(run.id());
        guidriver::set_control_text(dialog, 1022, "not it");
        EXPECT_TRUE(guidriver::click(dialog, IDOK));
        HWND box = wait_error_box(run.id());
        ASSERT_TRUE(box);
        EXPECT_EQ(guidriver::message_box_text(box), "format::qvx5::archive exception: password mismatch.");
        EXPECT_TRUE(guidriver::click(box, IDOK));
        ASSERT_TRUE(ended_with(run, sea_failed));
        WIN32_FIND_DATAA found;
        HANDLE any = FindFirstFileA((f.out + "\\*.*").c_str(), &found);
        int entries = 0;
        if (any != INVALID_HANDLE_VALUE) {
            do
                entries += std::string(found.cFileName) != "." && std::string(found.cFileName) != "..";
            while (FindNextFileA(any, &found));
            FindClose(any);
        }
        EXPECT_EQ(entries, 0) << "a wrong password makes nothing";
    }
    {  // the right one
        guidriver::process run(command_for(sea));
        HWND dialog = wait_password(run.id());
        ASSERT_TRUE(dialog) << describe_windows(run.id());
        guidriver::set_control_text(dialog, 1022, password);
        EXPECT_TRUE(guidriver::click(dialog, IDOK));
        ASSERT_TRUE(guidriver::wait_gone(dialog));
        ASSERT_TRUE(ended_without_message(run)) << describe_windows(run.id());
        EXPECT_EQ(test_support::sample_difference(f.out), "");
    }
}

TEST(Qvx5Stub, ASecondRunAsksAndReplacesReadOnlyFiles) {
    const folders f("qvx5 again");
    const std::string& out = f.out;
    auto locked = windows_item("locked.txt", 0x20);
    locked.header.flags |= format::qvx5::flag_locked;
    const std::string sea =
        write_qvx5_sea(f.work, "again", general(out), qvx5_maker().file(std::move(locked), "new").finish());
    {
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_without_message(run));
    }
    const std::string file = out + "\\locked.txt";
    ASSERT_TRUE(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY);
    // The recipient's own change, made possible for a moment.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    write_file(file, "changed");
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);

    guidriver::process run(command_for(sea));
    HWND prompt = wait_error_box(run.id());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(guidriver::message_box_text(prompt), file + " already exists. Overwrite it?");
    EXPECT_TRUE(guidriver::click(prompt, IDOK));
    // The prompt shares the stub's caption: it must be gone before the
    // watch for message boxes begins.
    ASSERT_TRUE(guidriver::wait_gone(prompt));
    ASSERT_TRUE(ended_without_message(run));
    EXPECT_EQ(read_file(file), "new");
    EXPECT_TRUE(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The old file is held open by another program, so the new one cannot take
// its place: the run says so, and the old file keeps its contents and the
// attributes cleared for the swap.
TEST(Qvx5Stub, AFailedSwapLeavesTheOldFileAsItWas) {
    const folders f("qvx5 held");
    const std::string sea =
        write_qvx5_sea(f.work, "held", general(f.out), qvx5_maker().file(windows_item("held.txt", 0x20), "new").finish());
    const std::string file = f.out + "\\held.txt";
    write_file(file, "old");
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const DWORD attributes = GetFileAttributesA(file.c_str());
    HANDLE holder = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    guidriver::process run(command_for(sea));
    HWND prompt = wait_error_box(run.id());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(guidriver::message_box_text(prompt), file + " already exists. Overwrite it?");
    EXPECT_TRUE(guidriver::click(prompt, IDOK));
    ASSERT_TRUE(guidriver::wait_gone(prompt));
    HWND box = wait_error_box(run.id());
    ASSERT_TRUE(box);
    EXPECT_NE(guidriver::message_box_text(box).find(file), std::string::npos) << guidriver::message_box_text(box);
    EXPECT_TRUE(guidriver::click(box, IDOK));
    EXPECT_TRUE(ended_with(run, sea_failed));
    CloseHandle(holder);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), attributes);
    EXPECT_EQ(read_file(file), "old");
    EXPECT_EQ(guidriver::matching(f.out), std::vector<std::string>{"held.txt"}) << "the new file was left";
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Qvx5Stub, DamagedForkShowsTheCrcMessage) {
    const folders f("qvx5 crc");
    const std::string& out = f.out;
    const std::string data = "This fork is stored and one of its bytes will be changed.";
    seamaker::bytes archive = qvx5_maker().file(windows_item("damaged.txt", 0x20), data).finish();
    archive[archive.size() - 10] ^= 0x20;
    const std::string sea = write_qvx5_sea(f.work, "damaged", general(out), archive);

    guidriver::process run(command_for(sea));
    HWND box = wait_error_box(run.id());
    ASSERT_TRUE(box);
    EXPECT_EQ(guidriver::message_box_text(box),
              "format::qvx5::item_reader exception: damaged.txt: CRC mismatch, data is invalid.");
    EXPECT_TRUE(guidriver::click(box, IDOK));
    EXPECT_TRUE(ended_with(run, sea_failed));
    EXPECT_FALSE(exists(out + "\\damaged.txt")) << "a file whose data fail is not left";
    EXPECT_TRUE(guidriver::matching(out).empty());
}

// An entry offset beyond the archive's end: the walk used to stop there
// and report success with the later entries never extracted.
TEST(Qvx5Stub, AnOffsetBeyondTheEndIsADamagedArchive) {
    const folders f("qvx5 past end");
    seamaker::bytes archive =
        qvx5_maker().file(windows_item("first.txt", 0x20), "1").file(windows_item("second.txt", 0x20), "2").finish();
    // The archive's size cut to where second.txt begins (its name follows
    // the 48 bytes of its item header): first.txt's next lies at the end.
    const std::string name = "second.txt";
    const std::size_t second =
        std::size_t(std::search(archive.begin(), archive.end(), name.begin(), name.end()) - archive.begin()) - 48;
    for (int i = 0; i < 4; ++i)
        archive[84 + i] = std::uint8_t(second >> (24 - 8 * i));
    const std::string sea = write_qvx5_sea(f.work, "past end", general(f.out), archive);
    guidriver::process run(command_for(sea));
    HWND box = wait_error_box(run.id());
    ASSERT_TRUE(box) << describe_windows(run.id());
    EXPECT_EQ(guidriver::message_box_text(box),
              "format::qvx5::archive exception: damaged archive: an entry offset points beyond its end.");
    EXPECT_TRUE(guidriver::click(box, IDOK));
    EXPECT_TRUE(ended_with(run, sea_failed));
}

}  // namespace
