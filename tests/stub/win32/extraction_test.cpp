// The extraction run as a recipient meets it under Wine: real SEAs from
// ZIPs made by real tools, their progress and password dialogs, the
// overwrite prompt and the error message box.
#include <gtest/gtest.h>

#include "stub/resources/resource.h"
#include "tests/stub/win32/sea_harness.h"
#include "tests/support/byte_builder.h"

namespace {

using namespace harness;

TEST(StubExtraction, ExistingDestinationExtractsWithoutAsking) {
    // Info-ZIP and 7-Zip archives of the same tree: deflated files, folder
    // entries, an empty folder.
    for (const char* archive : {"infozip_folders.zip", "7zz_folders.zip"}) {
        std::string folder = work_folder("existing");
        std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        std::string sea = write_sea(folder, "tree", general(out), archive);

        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_with_0(run)) << archive;
        EXPECT_TRUE(guidriver::top_windows(run.id()).empty());
        EXPECT_EQ(tree_difference(fixture("folders"), out), "") << archive;
        EXPECT_TRUE(is_folder(out + "\\data\\empty")) << archive;
    }
}

// The name the archive means is the name the recipient gets: names beyond
// the ANSI page (Greek, Japanese) too, whichever way the writer marked them.
TEST(StubExtraction, NamesBeyondAsciiComeOutAsWritten) {
    for (const char* archive :
         {"infozip_unicode.zip", "7zz_unicode.zip", "bsdtar_unicode.zip", "jar_unicode.zip", "python_unicode.zip"}) {
        std::string folder = work_folder("unicode");
        std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        std::string sea = write_sea(folder, "unicode", general(out), archive);

        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_with_0(run)) << archive;
        EXPECT_EQ(tree_difference(fixture("unicode"), out), "") << archive;
        EXPECT_EQ(guidriver::matching(out, "*.txt").size(), 3u) << archive << ": nothing else";
    }
}

TEST(StubExtraction, Zip64ArchivesExtract) {
    std::string folder = work_folder("zip64");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);

    // Python zipfile with ZIP64 records everywhere: extra fields in both
    // headers, a ZIP64 end record and its locator.
    std::string sea = write_sea(folder, "tree", general(out), "python_folders_zip64.zip");
    guidriver::process run(command_for(sea));
    ASSERT_TRUE(ended_with_0(run));
    EXPECT_TRUE(guidriver::top_windows(run.id()).empty());
    EXPECT_EQ(tree_difference(fixture("folders"), out), "");
    EXPECT_TRUE(is_folder(out + "\\data\\empty"));

    // zip's default output to a pipe for a stream of unknown length: one
    // entry "-" (named after the SEA) with a ZIP64 field and an 8-byte-size
    // data descriptor.
    sea = write_sea(folder, "piped", general(out), "infozip_stdin_zip64.zip");
    guidriver::process piped(command_for(sea));
    ASSERT_TRUE(ended_with_0(piped));
    EXPECT_EQ(read_file(out + "\\piped"), read_file(fixture("tree\\docs\\deep\\nested\\text.txt")));
}

// LZMA entries (method 14) from both writers, with and without the end
// marker, and with a 4 KiB dictionary, whose window wraps every 4 KiB.
// Then the same archive claiming a 4 GiB dictionary for every entry: the
// window follows the entry's size, so the 32-bit stub, which could not have
// 4 GiB, extracts it all the same.
TEST(StubExtraction, LzmaArchivesExtract) {
    for (const char* archive : {"7zz_lzma_sized.zip", "python_lzma.zip", "7zz_lzma_small_window.zip"}) {
        std::string folder = work_folder("lzma");
        std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        std::string sea = write_sea(folder, "lzma", general(out), archive);
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_with_0(run)) << archive << describe_windows(run.id());
        EXPECT_EQ(tree_difference(fixture("lzma"), out), "") << archive;
    }

    seamaker::bytes zip = seamaker::read_file(fixture("7zz_lzma_sized.zip"));
    const auto u16 = [&](std::size_t p) { return unsigned(zip.at(p)) | unsigned(zip.at(p + 1)) << 8; };
    int patched = 0;
    for (std::size_t p = 0; u16(p) == 0x4B50 && u16(p + 2) == 0x0403;) {
        const std::size_t data = p + 30 + u16(p + 26) + u16(p + 28);
        if (u16(p + 8) == 14 && (u16(p + 18) | u16(p + 20)) != 0) {
            std::fill(zip.begin() + std::ptrdiff_t(data) + 5, zip.begin() + std::ptrdiff_t(data) + 9, 0xFF);
            ++patched;
        }
        p = data + (u16(p + 18) | std::size_t(u16(p + 20)) << 16);
    }
    ASSERT_EQ(patched, 5) << "7-Zip stores the noise and the one-byte file; the others are LZMA";
    std::string folder = work_folder("lzma_dictionary");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    std::string sea = folder + "\\huge_dictionary.exe";
    seamaker::write_file(sea, seamaker::assemble(stub_program(), seamaker::standard_block(general(out)), zip));
    guidriver::process run(command_for(sea));
    ASSERT_TRUE(ended_with_0(run)) << describe_windows(run.id());
    EXPECT_EQ(tree_difference(fixture("lzma"), out), "");
}

// An LZMA entry that states 3 GiB and a 4 GiB dictionary needs a window of
// 3 GiB, which a 32-bit program cannot have: the recipient is told so, and
// nothing is left behind.
TEST(StubExtraction, AnLzmaWindowBeyondMemoryFailsClearly) {
    using test_support::byte_builder;
    const std::string name = "huge.bin";
    byte_builder data;
    data.u8(9).u8(20).u16le(5).u8(0x5D).u32le(0xFFFFFFFF).text(std::string(16, '\0'));
    const std::uint32_t size = std::uint32_t(data.bytes.size());
    const std::uint32_t stated = 0xC0000000u;
    byte_builder zip, central;
    zip.text("PK\x03\x04").u16le(63).u16le(0).u16le(14).u16le(0).u16le(0x5021).u32le(0x12345678);
    zip.u32le(size).u32le(stated).u16le(std::uint16_t(name.size())).u16le(0).text(name);
    zip.bytes.insert(zip.bytes.end(), data.bytes.begin(), data.bytes.end());
    central.text("PK\x01\x02").u16le(63).u16le(63).u16le(0).u16le(14).u16le(0).u16le(0x5021).u32le(0x12345678);
    central.u32le(size).u32le(stated).u16le(std::uint16_t(name.size())).u16le(0).u16le(0).u16le(0).u16le(0);
    central.u32le(0).u32le(0).text(name);
    const std::uint32_t directory = std::uint32_t(zip.bytes.size());
    zip.bytes.insert(zip.bytes.end(), central.bytes.begin(), central.bytes.end());
    zip.text("PK\x05\x06").u16le(0).u16le(0).u16le(1).u16le(1).u32le(std::uint32_t(central.bytes.size()));
    zip.u32le(directory).u16le(0);

    std::string folder = work_folder("lzma_memory");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    std::string sea = folder + "\\huge.exe";
    seamaker::write_file(sea, seamaker::assemble(stub_program(), seamaker::standard_block(general(out)), zip.bytes));
    guidriver::process run(command_for(sea));
    HWND box = wait_error_box(run.id());
    ASSERT_TRUE(box) << describe_windows(run.id());
    EXPECT_EQ(guidriver::message_box_text(box),
              "algorithm::lzma::decompressor exception: huge.bin: not enough memory for the dictionary.");
    EXPECT_TRUE(guidriver::click(box, IDOK));
    EXPECT_TRUE(ended_with(run, sea_failed));
    EXPECT_TRUE(guidriver::matching(out).empty());
}

// The other methods 7-Zip and Python write: Deflate64 (far distances, long
// lengths) and BZip2 (several blocks, long runs), byte for byte.
TEST(StubExtraction, Deflate64AndBZip2ArchivesExtract) {
    for (const char* archive : {"7zz_deflate64_methods.zip", "7zz_bzip2_methods.zip", "python_bzip2_methods.zip"}) {
        std::string folder = work_folder("methods");
        std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        std::string sea = write_sea(folder, "methods", general(out), archive);

        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_with_0(run)) << archive;
        EXPECT_TRUE(guidriver::top_windows(run.id()).empty()) << archive;
        EXPECT_EQ(tree_difference(fixture("methods"), out), "") << archive;
    }
}

TEST(StubExtraction, OverwritePromptNamesTheFileAndDecides) {
    std::string folder = work_folder("overwrite");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    write_file(out + "\\first.txt", "old first");
    write_file(out + "\\second.txt", "old second");
    std::string sea = write_sea(folder, "three", general(out), "python_three.zip");

    guidriver::process run(command_for(sea));
    HWND prompt = wait_error_box(run.id());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(guidriver::message_box_text(prompt), out + "\\first.txt already exists. Overwrite it?");

    // The prompt holds the run, so the progress dialog can be looked at.
    HWND progress = wait_progress(run.id());
    ASSERT_TRUE(progress);
    EXPECT_EQ(guidriver::control_text(progress, IDC_PROGRESS_LABEL), "Extracting:");
    EXPECT_EQ(guidriver::control_text(progress, IDCANCEL), "Cancel");
    EXPECT_EQ(SendMessageA(guidriver::control(progress, IDC_PROGRESS_BAR), 0x0407 /* PBM_GETRANGE */, FALSE, 0), 100);

    EXPECT_TRUE(guidriver::click(prompt, IDOK));
    ASSERT_TRUE(guidriver::wait_gone(prompt));
    prompt = wait_error_box(run.id());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(guidriver::message_box_text(prompt), out + "\\second.txt already exists. Overwrite it?");
    EXPECT_EQ(guidriver::control_text(progress, IDC_PROGRESS_ITEM), out + "\\first.txt");
    EXPECT_TRUE(guidriver::click(prompt, IDCANCEL));

    ASSERT_TRUE(ended_with_0(run));
    EXPECT_EQ(read_file(out + "\\first.txt"), read_file(fixture("three\\first.txt")));  // replaced
    EXPECT_EQ(read_file(out + "\\second.txt"), "old second");                           // kept
    EXPECT_EQ(read_file(out + "\\third.txt"), read_file(fixture("three\\third.txt")));  // the run went on
}

TEST(StubExtraction, CancelInTheProgressDialogStopsSilently) {
    std::string folder = work_folder("cancel");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    write_file(out + "\\first.txt", "old first");
    std::string sea = write_sea(folder, "three", general(out), "python_three.zip");

    guidriver::process run(command_for(sea));
    // The overwrite prompt holds the run; Cancel is pressed meanwhile and
    // takes effect at the next progress report, after the prompt.
    HWND prompt = wait_error_box(run.id());
    HWND progress = wait_progress(run.id());
    ASSERT_TRUE(prompt && progress);
    EXPECT_TRUE(guidriver::click(progress, IDCANCEL));
    EXPECT_TRUE(guidriver::click(prompt, IDOK));
    ASSERT_TRUE(guidriver::wait_gone(prompt));

    EXPECT_TRUE(ended_without_message(run, sea_cancelled));
    EXPECT_FALSE(exists(out + "\\second.txt"));
    EXPECT_FALSE(exists(out + "\\third.txt"));
}

// The traditional cipher (Info-ZIP) and AES-256 (7-Zip) behave alike for
// the recipient: one dialog, the same message for a wrong password.
TEST(StubExtraction, PasswordDialogMasksAndChecksThePassword) {
    for (const char* archive : {"infozip_secret.zip", "7zz_secret_aes.zip"}) {
        SCOPED_TRACE(archive);
        std::string folder = work_folder("password");
        std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        std::string sea = write_sea(folder, "secret", general(out), archive);

        {  // the right password
            guidriver::process run(command_for(sea));
            HWND dialog = wait_password(run.id());
            ASSERT_TRUE(dialog) << describe_windows(run.id());
            LONG style = GetWindowLongA(guidriver::control(dialog, IDC_PASSWORD_EDIT), GWL_STYLE);
            EXPECT_TRUE(style & ES_PASSWORD) << "what is typed must not be shown";
            EXPECT_EQ(guidriver::control_text(dialog, IDC_PASSWORD_EDIT), "");
            guidriver::set_control_text(dialog, 1022, password);
            EXPECT_TRUE(guidriver::click(dialog, IDOK));
            ASSERT_TRUE(ended_with_0(run));
            EXPECT_EQ(read_file(out + "\\secret.txt"), read_file(fixture("secret\\secret.txt")));
        }
        DeleteFileA((out + "\\secret.txt").c_str());
        {  // a wrong one: the reader's error, shown once
            guidriver::process run(command_for(sea));
            HWND dialog = wait_password(run.id());
            ASSERT_TRUE(dialog);
            guidriver::set_control_text(dialog, 1022, "not it");
            EXPECT_TRUE(guidriver::click(dialog, IDOK));
            HWND box = wait_error_box(run.id());
            ASSERT_TRUE(box);
            EXPECT_EQ(guidriver::message_box_text(box), "format::zip::encryption_header exception: bad password.");
            EXPECT_TRUE(guidriver::click(box, IDOK));
            ASSERT_TRUE(ended_with(run, sea_failed));
            EXPECT_FALSE(exists(out + "\\secret.txt"));
        }
        {  // Cancel: nothing more is shown
            guidriver::process run(command_for(sea));
            HWND dialog = wait_password(run.id());
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(guidriver::click(dialog, IDCANCEL));
            ASSERT_TRUE(guidriver::wait_gone(dialog));
            EXPECT_TRUE(ended_without_message(run, sea_cancelled));
        }
    }
}

TEST(StubExtraction, DamagedEntryShowsTheCrcMessage) {
    std::string folder = work_folder("crc");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    std::string sea = write_sea(folder, "damaged", general(out), "python_crc_damaged.zip");

    // Once into an empty folder, once over a file the recipient agrees to
    // replace: neither a damaged file nor its temporary one is left, and
    // the old file stays as it was.
    for (const bool existing : {false, true}) {
        if (existing)
            write_file(out + "\\damaged.txt", "the recipient's own");
        guidriver::process run(command_for(sea));
        HWND box = wait_error_box(run.id());
        ASSERT_TRUE(box);
        if (existing) {
            EXPECT_EQ(guidriver::message_box_text(box), out + "\\damaged.txt already exists. Overwrite it?");
            EXPECT_TRUE(guidriver::click(box, IDOK));
            ASSERT_TRUE(guidriver::wait_gone(box));
            box = wait_error_box(run.id());
            ASSERT_TRUE(box);
        }
        EXPECT_EQ(guidriver::message_box_text(box),
                  "format::zip::item_reader exception: damaged.txt: CRC mismatch, data is invalid.");
        EXPECT_FALSE(wait_progress(run.id(), 0)) << "the progress dialog is gone before the message";
        EXPECT_TRUE(guidriver::click(box, IDOK));
        EXPECT_TRUE(ended_with(run, sea_failed));
        if (existing) {
            EXPECT_EQ(read_file(out + "\\damaged.txt"), "the recipient's own");
        }
        EXPECT_EQ(guidriver::matching(out, "*").size(), existing ? 1u : 0u) << "nothing else is left";
    }
}

// A download cut off after 80 % of its bytes: the archive's end is
// missing, which the recipient is told, and a script sees the failure.
// A method the stub does not read (7-Zip's PPMd): the box names the entry
// and the method, and nothing of it is left.
TEST(StubExtraction, AnUnreadMethodIsNamedWithItsEntry) {
    std::string folder = work_folder("ppmd");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    std::string sea = write_sea(folder, "ppmd", general(out), "7zz_ppmd.zip");
    guidriver::process run(command_for(sea));
    HWND box = wait_error_box(run.id());
    ASSERT_TRUE(box) << describe_windows(run.id());
    EXPECT_EQ(guidriver::message_box_text(box),
              "format::zip::archive exception: docs/deep/nested/text.txt: PPMd (method 98) is not supported.");
    EXPECT_TRUE(guidriver::click(box, IDOK));
    EXPECT_TRUE(ended_with(run, sea_failed));
    EXPECT_TRUE(guidriver::matching(out, "*").empty()) << "nothing is left";
}

TEST(StubExtraction, ACutOffSeaSaysSoAndFails) {
    std::string folder = work_folder("cut");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    // 2 MB of archive behind the stub, so the cut falls in the archive.
    std::string sea = write_sea(folder, "cut", general(out), "infozip_stored.zip");
    std::string bytes = read_file(sea);
    write_file(sea, bytes.substr(0, bytes.size() * 8 / 10));

    guidriver::process run(command_for(sea));
    HWND box = wait_error_box(run.id());
    ASSERT_TRUE(box) << describe_windows(run.id());
    EXPECT_EQ(guidriver::message_box_text(box), "format::zip::archive exception: cannot locate the end header.");
    EXPECT_TRUE(guidriver::click(box, IDOK));
    EXPECT_TRUE(ended_with(run, sea_failed));
    EXPECT_TRUE(guidriver::matching(out).empty());
}

}  // namespace
