// Post-extraction processing as a recipient's run does it: the batch file in
// the temporary folder holds exactly the creator's text, it runs in the
// destination folder without waiting for it, and nothing runs when the
// chunk is off or the extraction did not complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/stub/win32/sea_harness.h"

namespace {

using namespace harness;

seamaker::bytes post_payload(bool enabled, const settings::post_settings& post) {
    settings::memory_sink sink;
    settings::payload_writer out(sink);
    EXPECT_TRUE(settings::write_post(out, enabled, post));
    return sink.bytes();
}

seamaker::bytes block_with_post(const std::string& out, const seamaker::bytes& post, bool create_path = false) {
    return seamaker::make_block({{settings::tag_prop, seamaker::general_payload(general(out, false, create_path))},
                                 {settings::tag_icon, {}},
                                 {settings::tag_ndlg, seamaker::disabled_payload()},
                                 {settings::tag_emal, seamaker::disabled_payload()},
                                 {settings::tag_post, post}});
}

std::set<std::string> batch_files() {
    const auto names = guidriver::matching(temp_folder(), "BAT_*.bat");
    return {names.begin(), names.end()};
}

// The batch files that appeared since `before`.
std::vector<std::string> new_batch_files(const std::set<std::string>& before) {
    std::vector<std::string> added;
    for (const std::string& name : batch_files())
        if (!before.count(name))
            added.push_back(temp_folder() + name);
    return added;
}

// While it lives, this process and the programs it starts take `folder` as
// their temporary folder.
struct temp_variables {
    std::string tmp = variable("TMP"), temp = variable("TEMP");
    temp_variables(const std::string& folder) {
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
    }
    ~temp_variables() {
        SetEnvironmentVariableA("TMP", tmp.empty() ? nullptr : tmp.c_str());
        SetEnvironmentVariableA("TEMP", temp.empty() ? nullptr : temp.c_str());
    }
    static std::string variable(const char* name) {
        char value[MAX_PATH] = "";
        GetEnvironmentVariableA(name, value, MAX_PATH);
        return value;
    }
};

// What a batch running after the stub has ended writes with one echo: the
// file is created before its line is written, so it is read once the line
// is whole, or given as it stands after ten seconds.
std::string written_line(const std::string& path) {
    std::string text;
    guidriver::wait_until([&] {
        text = read_file(path);
        return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    }, 10000);
    return text;
}

// Each case's batch copies itself into the destination (batch.txt) before
// its last line removes it; a file to open that is itself a batch takes
// over and leaves ours behind, which is then read where it lies. Beside
// that file lies Read.cmd, which an unquoted name would start instead.
TEST(StubPost, EachOperationWritesItsBatchFileAndRunsItInTheDestination) {
    const std::string copy_itself = "copy \"%~f0\" batch.txt";
    const std::string removal = "del \"%~f0\"\r\n";
    const seamaker::bytes lines = [&] {
        const std::string text = "echo one> marker.txt\r\necho two>> marker.txt\r\n" + copy_itself;
        seamaker::bytes blob(text.begin(), text.end());
        blob.push_back(0);  // the panel writes the field's text with its zero byte
        return blob;
    }();
    const std::string opened = "Read me & 100%.cmd";
    const std::string opened_text = "echo opened> opened.txt\r\n";
    struct post_case {
        const char* reason;
        settings::post_settings post;
        std::string batch;   // the file's exact bytes
        std::string marker;  // what the batch leaves in the destination; empty: not checked
        bool removed;        // the batch file is gone once it ran
    } cases[] = {
        {"commands: the lines as they are, a line end and the removal added", {settings::run_commands, "", lines},
         "echo one> marker.txt\r\necho two>> marker.txt\r\n" + copy_itself + "\r\n" + removal, "one\r\ntwo\r\n",
         true},
        {"command: as typed, CR LF and the removal", {settings::run_command, copy_itself, {}},
         copy_itself + "\r\n" + removal, "", true},
        {"file to open: exactly the named file, quoted, its % doubled", {settings::open_expanded_file, opened, {}},
         "\"Read me & 100%%.cmd\"\r\n" + removal, "", false},
        {"file to open, quoted by the creator: the same file",
         {settings::open_expanded_file, "\"" + opened + "\"", {}}, "\"Read me & 100%%.cmd\"\r\n" + removal, "",
         false},
    };
    for (const auto& c : cases) {
        const std::string folder = work_folder("post");
        const std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        write_file(out + "\\" + opened, opened_text);
        write_file(out + "\\Read.cmd", "echo another file> opened.txt\r\n");
        const std::string sea = write_sea(folder, "post", block_with_post(out, post_payload(true, c.post)),
                                          "python_three.zip");
        const auto before = batch_files();
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_without_message(run)) << c.reason;
        if (c.removed) {
            // The batch runs on after the stub has ended.
            EXPECT_TRUE(guidriver::wait_until([&] { return new_batch_files(before).empty(); }, 10000))
                << c.reason << ": the batch file was left";
            EXPECT_EQ(read_file(out + "\\batch.txt"), c.batch) << c.reason;
        } else {
            EXPECT_EQ(written_line(out + "\\opened.txt"), "opened\r\n") << c.reason << ": another file was opened";
            const auto added = new_batch_files(before);
            ASSERT_EQ(added.size(), 1u) << c.reason;
            EXPECT_EQ(read_file(added[0]), c.batch) << c.reason;
            DeleteFileA(added[0].c_str());
        }
        if (!c.marker.empty())
            EXPECT_EQ(read_file(out + "\\marker.txt").substr(0, c.marker.size()), c.marker) << c.reason;
    }
}

// Two runs never share a batch file, nor take one that another program has
// in the temporary folder: every name but one is taken here (the stub
// starts from its tick count), and each run still finds a free one, runs
// it and removes it, leaving the others' files as they were.
TEST(StubPost, ABatchFileNeverReplacesAnotherAndIsRemovedAfterItsRun) {
    // In the build tree, which the host reaches by its own path.
    const std::string base = guidriver::windows_path(STUB_WORK);
    CreateDirectoryA(base.c_str(), nullptr);
    const std::string temp = base + "\\post temp\\";
    const std::string free_name = "BAT_5000.bat";
    // Another program's files, empty: a batch written over one shows in its
    // size. Made on the host: under Wine each new name is a search of the
    // folder, ten thousand of them take minutes.
    const std::string host_temp = "'" + guidriver::unix_path(temp) + "'";
    ASSERT_EQ(guidriver::run_on_host("rm -rf " + host_temp + " && mkdir -p " + host_temp + " && cd " + host_temp +
                                         " && for n in $(seq -w 0 9999); do [ $n = 5000 ] || : >BAT_$n.bat; done",
                                     base),
              0);
    temp_variables isolated(temp);

    const settings::post_settings command{settings::run_command, "echo ran>> marker.txt", {}};
    for (int run_number = 1; run_number <= 2; ++run_number) {
        const std::string folder = work_folder("post twice");
        const std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        const std::string sea = write_sea(folder, "twice", block_with_post(out, post_payload(true, command)),
                                          "python_three.zip");
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_without_message(run)) << run_number;
        EXPECT_TRUE(guidriver::wait_until([&] { return read_file(out + "\\marker.txt") == "ran\r\n"; }, 10000))
            << run_number;
        EXPECT_TRUE(guidriver::wait_until([&] { return !exists(temp + free_name); }, 10000))
            << run_number << ": the batch file was left";
    }
    std::size_t kept = 0;
    WIN32_FIND_DATAA found;
    if (HANDLE search = FindFirstFileA((temp + "BAT_*.bat").c_str(), &found); search != INVALID_HANDLE_VALUE) {
        do
            kept += found.nFileSizeLow == 0 && found.nFileSizeHigh == 0;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(kept, 9999u);
}

// In folders the SEA made, which it tries to remove as it ends: the batch,
// started just before, keeps the destination as its current folder. (Under
// Wine a removal tried on a folder that is not empty took it away now and
// then, so a few runs.)
TEST(StubPost, RunsInADestinationTheSeaMade) {
    const settings::post_settings command{settings::run_command, "cd> marker.txt", {}};
    for (int attempt = 1; attempt <= 4; ++attempt) {
        const std::string folder = work_folder("post made");
        const std::string out = folder + "\\made\\out";
        const std::string sea = write_sea(folder, "made", block_with_post(out, post_payload(true, command), true),
                                          "python_three.zip");
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_without_message(run)) << attempt;
        EXPECT_EQ(tree_difference(fixture("three"), out), "") << attempt;
        EXPECT_EQ(written_line(out + "\\marker.txt"), out + "\r\n") << attempt << ": the batch ran elsewhere";
    }
}

TEST(StubPost, NothingRunsWhenSwitchedOffOrNotExtracted) {
    const settings::post_settings command{settings::run_command, "echo ran> marker.txt", {}};

    // Switched off: the panel's single byte 0.
    std::string folder = work_folder("post off");
    std::string out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    auto before = batch_files();
    std::string sea = write_sea(folder, "off", block_with_post(out, post_payload(false, command)), "python_three.zip");
    guidriver::process off(command_for(sea));
    ASSERT_TRUE(ended_without_message(off));
    EXPECT_TRUE(new_batch_files(before).empty()) << "a switched-off chunk runs nothing";

    // The recipient cancels the password: no extraction, no batch file.
    folder = work_folder("post cancelled");
    out = folder + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    before = batch_files();
    sea = write_sea(folder, "cancelled", block_with_post(out, post_payload(true, command)), "infozip_secret.zip");
    guidriver::process cancelled(command_for(sea));
    HWND password = wait_password(cancelled.id());
    ASSERT_TRUE(password) << describe_windows(cancelled.id());
    guidriver::click(password, IDCANCEL);
    ASSERT_TRUE(ended_with(cancelled, sea_cancelled));
    EXPECT_TRUE(new_batch_files(before).empty()) << "a cancelled extraction runs nothing";
    EXPECT_FALSE(exists(out + "\\marker.txt"));
}

// A batch file that cannot be written (the temporary folder is gone) leaves
// the files in place and says nothing, but a script learns from the status
// that the creator's operation did not start; with nothing to start, the
// run is whole.
TEST(StubPost, AnOperationThatCannotStartEndsTheRunWithAFailure) {
    const settings::post_settings command{settings::run_command, "echo ran> marker.txt", {}};
    const settings::post_settings no_lines{settings::run_commands, "", {0}};
    const struct {
        const char* reason;
        settings::post_settings post;
        DWORD status;
    } cases[] = {
        {"a command, and no temporary folder to write its batch file in", command, sea_failed},
        {"command lines that are empty: nothing to start", no_lines, sea_done},
    };
    const std::string missing = work_folder("post no temp") + "\\gone\\";
    for (const auto& c : cases) {
        const std::string folder = work_folder("post not started");
        const std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        const std::string sea = write_sea(folder, "unstarted", block_with_post(out, post_payload(true, c.post)),
                                          "python_three.zip");
        {
            temp_variables isolated(missing);  // the test's own folders lie in the temporary folder too
            guidriver::process run(command_for(sea));
            EXPECT_TRUE(ended_without_message(run, c.status)) << c.reason;
        }
        EXPECT_EQ(tree_difference(fixture("three"), out), "") << c.reason << ": the files stay";
        EXPECT_FALSE(exists(missing)) << c.reason;
    }
}

}  // namespace
