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

TEST(StubPost, EachOperationWritesItsBatchFileAndRunsItInTheDestination) {
    const seamaker::bytes lines = [] {
        const std::string text = "echo one> marker.txt\r\necho two>> marker.txt\r\ncd>> marker.txt";
        seamaker::bytes blob(text.begin(), text.end());
        blob.push_back(0);  // the panel writes the field's text with its zero byte
        return blob;
    }();
    struct post_case {
        const char* reason;
        settings::post_settings post;
        std::string batch;  // the file's exact bytes
        std::string marker;  // what the batch leaves in the destination; empty: not checked
    } cases[] = {
        {"commands: the lines as they are, no line end added", {settings::run_commands, "", lines},
         "echo one> marker.txt\r\necho two>> marker.txt\r\ncd>> marker.txt", "one\r\ntwo\r\n"},
        {"command: the text and CR LF", {settings::run_command, "echo ran> marker.txt", {}},
         "echo ran> marker.txt\r\n", "ran\r\n"},
        {"expanded file: its name and CR LF", {settings::open_expanded_file, "no such document.none", {}},
         "no such document.none\r\n", ""},
    };
    for (const auto& c : cases) {
        const std::string folder = work_folder("post");
        const std::string out = folder + "\\out";
        CreateDirectoryA(out.c_str(), nullptr);
        const std::string sea = write_sea(folder, "post", block_with_post(out, post_payload(true, c.post)),
                                          "python_three.zip");
        const auto before = batch_files();
        guidriver::process run(command_for(sea));
        ASSERT_TRUE(ended_without_message(run)) << c.reason;
        EXPECT_EQ(tree_difference(fixture("three"), out), "") << c.reason << ": extracted first";
        const auto added = new_batch_files(before);
        ASSERT_EQ(added.size(), 1u) << c.reason;
        EXPECT_EQ(read_file(added[0]), c.batch) << c.reason;
        if (!c.marker.empty()) {
            // The batch runs on after the stub has ended.
            const std::string marker = out + "\\marker.txt";
            EXPECT_TRUE(guidriver::wait_until([&] { return read_file(marker).size() >= c.marker.size(); }, 10000))
                << c.reason;
            EXPECT_EQ(read_file(marker).substr(0, c.marker.size()), c.marker) << c.reason;
        }
        for (const std::string& file : added)
            DeleteFileA(file.c_str());
    }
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
        std::string current;
        EXPECT_TRUE(guidriver::wait_until([&] { return !(current = read_file(out + "\\marker.txt")).empty(); }, 10000))
            << attempt << ": the batch ran elsewhere";
        EXPECT_EQ(current, out + "\r\n") << attempt;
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

}  // namespace
