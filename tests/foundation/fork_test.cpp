// The file layer on a real file system: items, directories, files with their
// three forks, and the streams over forks. Portable, so run on both builds;
// what only Windows can show (exact error texts, sharing) is checked in
// win32/fork_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/stream/buffered_input.h"
#include "foundation/stream/fork_stream.h"
#include "foundation/stream/output_filters.h"
#include "foundation/stream/transforms.h"
#include "foundation/un/exception.h"
#include "foundation/yo/item.h"
#include "foundation/yo/system_file.h"

namespace yo {
namespace {

// A scratch folder below the test's working directory, emptied before and
// after each test.
class Fork : public ::testing::Test {
protected:
    // Every path the tests use lies under this folder; at("") names the folder itself.
    static constexpr const char* root = "fork_test.tmp";

    // Cleaning first clears anything an interrupted run left behind, so the folder is made fresh
    // and starts empty.
    void SetUp() override {
        clean();
        directory(at("")).create(false);
    }
    void TearDown() override { clean(); }

    // An empty name gives the root; any other is joined with a backslash, so at("sub\\a.bin")
    // becomes fork_test.tmp\sub\a.bin.
    static yo::path at(const std::string& name) {
        return yo::path(any::string(name.empty() ? std::string(root) : std::string(root) + "\\" + name));
    }
    // The path as the layer joins it back, used to build the expected error texts.
    static std::string text(const std::string& name) { return at(name).join().narrow(); }

    // create(true) overwrites any old file and leaves the data fork open, so the bytes go straight
    // in before it is closed.
    static void write_file(const std::string& name, const std::string& content) {
        file f(at(name));
        f.create(true);
        f.data().write(content.data(), std::uint32_t(content.size()));
        f.data().close(true);
    }
    // The string is sized from the data fork's size, so one read fills it; only the data fork is
    // read.
    static std::string read_file(const std::string& name) {
        file f(at(name));
        f.data().open();
        std::string content(std::size_t(f.data().size()), '\0');
        f.data().read(content.data(), std::uint32_t(content.size()));
        f.data().close(true);
        return content;
    }

private:
    // Removal is asked not to report, so names that were never made are skipped quietly; files go
    // first, then folders innermost first, so each parent is reached after what it held.
    static void clean() {
        for (const char* name : {"a.bin", "a.bin.rsrc", "a.bin.info", "b.bin", "big.bin", "copy.bin", "abc~1.bin",
                                 "trail.", "trail", "sub\\a.bin", "sub\\b.bin", "sub\\abc~1.bin"})
            file(at(name)).data().remove(false);
        for (const char* name : {"sub\\inner", "sub", ""})
            directory(at(name)).remove(false);
    }
};

// Only the start of what() is compared, since the text after the prefix may differ from system to
// system; where() must name the raising class exactly.
template <class F>
void expect_error(F f, const std::string& what_prefix, const std::string& where) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << what_prefix;
    } catch (const yo::exception& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, what_prefix.size()), what_prefix) << e.what();
        EXPECT_EQ(e.where(), where);
    }
}

TEST_F(Fork, ExistsThroughAnyFork) {
    // Each fork is written on its own and removed again, so a.bin counts as existing through any
    // one of them, while item sees only the plain name.
    for (const char* present : {"a.bin", "a.bin.rsrc", "a.bin.info"}) {
        write_file(present, "x");
        file a(at("a.bin"));
        EXPECT_TRUE(a.exists()) << present;
        EXPECT_EQ(item(at("a.bin")).exists(), std::string(present) == "a.bin") << present;
        file(at(present)).data().remove(true);
        EXPECT_FALSE(a.exists()) << present;
    }
    // The resource and info forks are the data fork's name with ".rsrc" and ".info" added.
    file a(at("a.bin"));
    EXPECT_EQ(a.resource().path().join().narrow(), text("a.bin.rsrc"));
    EXPECT_EQ(a.info().path().join().narrow(), text("a.bin.info"));
}

// A file made the way another program would, past the layer's record of
// the folders it made.
void make_behind_the_layer(const yo::path& where) {
    // The system is called directly, so the layer never learns that this name was made.
    const std::wstring text = where.join().wide();
    system_file::close(system_file::open(text.c_str(), system_file::mode::create_always));
}

// In a folder the layer made (the fixture's), a name it created there is
// known to exist without asking; so is a fork's. Names it cannot be sure
// the system matches as it does (a short-name form, a trailing dot) and
// folders it did not make are asked of the system; creating such a name
// makes it forget what it knew.
TEST_F(Fork, ExistsInFoldersTheLayerMade) {
    // Only the info fork is written, yet the file exists from what the layer recorded when it
    // created it.
    write_file("a.bin.info", "x");
    EXPECT_TRUE(file(at("a.bin")).exists());
    write_file("b.bin", "x");
    EXPECT_TRUE(file(at("b.bin")).exists());
    file(at("b.bin")).data().remove(true);
    EXPECT_FALSE(file(at("b.bin")).exists()) << "gone again: the system says so";

    // b.bin was once created here by the layer, so the system is asked and finds the file made
    // behind it.
    make_behind_the_layer(at("b.bin"));
    EXPECT_TRUE(item(at("b.bin")).exists()) << "a plain name, once made here by the layer: the system is asked";
    // copy.bin was never made by the layer in its own folder, so its record answers no although
    // the file is on disk.
    make_behind_the_layer(at("copy.bin"));
    EXPECT_FALSE(item(at("copy.bin")).exists()) << "the record's promise: nothing else writes into a folder it made";
    file(at("copy.bin")).data().remove(true);

    // A short-name form and a trailing dot are always asked of the system.
    for (const char* unsure : {"abc~1.bin", "trail."}) {
        make_behind_the_layer(at(unsure));
        EXPECT_TRUE(item(at(unsure)).exists()) << unsure;
    }

    // This folder is made past the layer, so any name in it is asked of the system.
    system_file::create_directory(at("sub").join().wide().c_str());
    make_behind_the_layer(at("sub\\a.bin"));
    EXPECT_TRUE(file(at("sub\\a.bin")).exists()) << "a folder made past the layer";
    file(at("sub\\a.bin")).data().remove(true);
    directory(at("sub")).remove(true);

    // This time the layer makes the folder, but creating an unsure name in it clears the record,
    // so b.bin made behind it is found.
    directory(at("sub")).create(false);
    file(at("sub\\abc~1.bin")).create(false);
    file(at("sub\\abc~1.bin")).data().close(true);
    make_behind_the_layer(at("sub\\b.bin"));
    EXPECT_TRUE(file(at("sub\\b.bin")).exists()) << "forgotten after an unsure name was created";
}

TEST_F(Fork, CreateOverwritesOnlyWhenAsked) {
    write_file("a.bin", "old content");
    file a(at("a.bin"));
    // Refusing to overwrite raises and leaves the fork closed; only create(true) truncates to zero
    // and opens it.
    expect_error([&] { a.create(false); }, "cannot create \"" + text("a.bin") + "\"; ", "yo::fork");
    EXPECT_FALSE(a.data().is_open());
    a.create(true);
    EXPECT_TRUE(a.data().is_open());  // left open for reading and writing
    EXPECT_EQ(a.data().size(), 0u);
    a.data().write("new", 3);
    a.data().set_position(0);
    char back[3];
    EXPECT_EQ(a.data().read(back, 3), 3u);
    EXPECT_EQ(std::string(back, 3), "new");
    EXPECT_TRUE(a.data().close(true));
}

// a.bin is never created here, so the fork stays closed throughout.
TEST_F(Fork, ClosedForkOperations) {
    file a(at("a.bin"));
    fork& data = a.data();
    // On a closed fork, close and flush report success, position is all ones, and set_position,
    // resize and zero-length reads and writes do nothing; anything that needs the file raises.
    EXPECT_TRUE(data.close(false));
    EXPECT_TRUE(data.close(true));
    EXPECT_EQ(data.position(), ~std::uint64_t(0));
    EXPECT_TRUE(data.flush(true));
    EXPECT_FALSE(data.is_char_device());
    data.set_position(5);  // nothing
    data.resize(5);        // nothing
    char b[4];
    EXPECT_EQ(data.read(b, 0), 0u);
    data.write(b, 0);
    const std::string quoted = " \"" + text("a.bin") + "\"; ";
    expect_error([&] { data.size(); }, "cannot determine the size of" + quoted, "yo::fork");
    expect_error([&] { data.read(b, 4); }, "cannot read from" + quoted, "yo::fork");
    expect_error([&] { data.write(b, 4); }, "cannot write to" + quoted, "yo::fork");
    expect_error([&] { data.open(); }, "cannot open" + quoted, "yo::fork");
    expect_error([&] { data.open_rw(); }, "cannot open_rw" + quoted, "yo::fork");
}

TEST_F(Fork, OpenCloseAndRemove) {
    write_file("a.bin", "0123456789");
    file a(at("a.bin"));
    a.data().open();
    EXPECT_TRUE(a.data().close(false));
    EXPECT_FALSE(a.data().is_open());

    a.data().open_rw();
    a.data().remove(true);  // closes first
    EXPECT_FALSE(a.data().is_open());
    EXPECT_FALSE(a.exists());
    // The second remove(true) finds nothing and raises; remove(false) stays quiet, and
    // file::remove does not raise either.
    expect_error([&] { a.data().remove(true); }, "cannot delete \"" + text("a.bin") + "\"; ", "yo::fork");
    a.data().remove(false);
    a.remove(true);  // a file never reports
}

// Cutting below the position keeps it at 7, past the end; growing to 12 fills with zeros, giving
// "0123" and eight zero bytes.
TEST_F(Fork, ResizeKeepsThePosition) {
    write_file("a.bin", "0123456789");
    file a(at("a.bin"));
    a.data().open_rw();
    a.data().set_position(7);
    a.data().resize(4);
    EXPECT_EQ(a.data().position(), 7u);
    EXPECT_EQ(a.data().size(), 4u);
    a.data().resize(12);
    EXPECT_EQ(a.data().position(), 7u);
    EXPECT_EQ(a.data().size(), 12u);
    a.data().close(true);
    EXPECT_EQ(read_file("a.bin"), std::string("0123\0\0\0\0\0\0\0\0", 12));
}

TEST_F(Fork, DirectoryCreateAndRemove) {
    directory sub(at("sub"));
    sub.create(false);
    EXPECT_TRUE(sub.is_directory());
    sub.create(true);  // exists: nothing
    EXPECT_TRUE(sub.is_empty());
    directory inner(at("sub\\inner"));
    inner.create(false);
    EXPECT_FALSE(sub.is_empty()) << "a folder in it";
    inner.remove(true);
    EXPECT_TRUE(sub.is_empty());
    // A missing folder lists as not empty, and create(false) makes no missing parent, so creating
    // inner below it raises.
    directory orphan(at("missing\\inner"));
    EXPECT_FALSE(orphan.is_empty()) << "missing: nothing to list";
    expect_error([&] { orphan.create(false); }, "cannot create " + text("missing\\inner"), "yo::directory");
    expect_error([&] { orphan.remove(true); }, "cannot delete " + text("missing\\inner"), "yo::directory");
    orphan.remove(false);
    // An empty path gives create nothing to make, and it raises nothing.
    directory(yo::path()).create(false);  // the empty path: nothing

    // item::remove takes whichever the path is.
    item(at("sub")).remove(true);
    EXPECT_FALSE(sub.exists());
    write_file("a.bin", "x");
    item(at("a.bin")).remove(true);
    EXPECT_FALSE(file(at("a.bin")).exists());
    // An item is no file or folder, so create always raises.
    expect_error([&] { item(at("a.bin")).create(false); }, "cannot be created generically", "yo::item");
}

TEST_F(Fork, DirectoryMessagesAreCompleteTexts) {
    try {
        directory(at("missing\\inner")).create(false);
        FAIL() << "no exception";
    } catch (const yo::exception& e) {
        // message() joins the class name, " exception: " and the text, and ends it with a period.
        EXPECT_EQ(e.message(), "yo::directory exception: cannot create " + text("missing\\inner") + ".");
    }
}

TEST_F(Fork, SetTimes) {
    // A missing item cannot take times, and set_times reports false instead of raising.
    EXPECT_FALSE(item(at("nothing.bin")).set_times({}, yo::time(), {}));
    write_file("a.bin", "x");
    EXPECT_TRUE(item(at("a.bin")).set_times({}, yo::time(yo::time::unix_epoch + 10000000ull * 86400), {}));
    directory(at("sub")).create(false);
    EXPECT_TRUE(item(at("sub")).set_times(yo::time(), yo::time(), yo::time()));
}

// empty_path splits at either slash, current_directory is ".", and a default time holds the tick
// count checked below.
TEST_F(Fork, ProcessWideObjects) {
    EXPECT_TRUE(empty_path.empty());
    EXPECT_EQ(empty_path.separators(), L"\\/");
    EXPECT_EQ(current_directory.path().join().wide(), L".");
    EXPECT_TRUE(current_directory.exists());
    EXPECT_TRUE(current_directory.is_directory());
    EXPECT_EQ(yo::time().ticks(), 116444736000000000ull);
    EXPECT_EQ(yo::time().zero, 0u);
}

// Leaving the first scope destroys the file, yet a second open and write on standard error still
// work, so the handle was not closed.
TEST_F(Fork, StandardHandleIsNotClosedByDestruction) {
    {
        file console(empty_path);
        console.data().open_stderr();
        EXPECT_TRUE(console.data().is_open());
    }
    file console(empty_path);
    console.data().open_stderr();
    console.data().write("", 0);
    EXPECT_TRUE(console.data().is_open());
}

// --- streams over forks ---

TEST_F(Fork, InputUngetMovesThePositionBack) {
    write_file("a.bin", "abcdef");
    file a(at("a.bin"));
    a.data().open();
    stream::fork_input in(a.data());
    EXPECT_EQ(in.size(), 6u);
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    // After 'a' and 'b' the fork is at 2; giving 'b' back moves it to 1 instead of keeping the
    // byte aside.
    in.unget('b');
    EXPECT_EQ(a.data().position(), 1u);
    EXPECT_EQ(in.get(), 'b');
    char rest[10];
    // From position 2 a read of 10 returns the four bytes left, "cdef"; at the end a read returns
    // 0 and get gives end_of_data.
    EXPECT_EQ(in.read(rest, 10), 4u);
    EXPECT_EQ(in.read(nullptr, 10), 0u);
    EXPECT_EQ(in.get(), stream::end_of_data);
    in.seek(2);
    EXPECT_EQ(in.get(), 'c');
    // A peeked view lives in the push-back buffer: give-backs stay ordered.
    stream::block view = in.peek(2);
    ASSERT_EQ(view.size(), 2u);
    in.consume(1);
    in.unget('d');
    EXPECT_EQ(in.get(), 'd');
    EXPECT_EQ(in.get(), 'e');
    in.seek(0);
    EXPECT_EQ(in.get(), 'a');
    a.data().close(true);
}

TEST_F(Fork, OutputWritesThrough) {
    file a(at("a.bin"));
    a.create(true);
    stream::fork_output out(a.data());
    out.write(std::string_view("hello"));
    out.put('!');
    out.put('.', 3);
    // Five bytes, one, then three give 9; 'H' then overwrites the first byte, and growing to 12
    // pads with zeros while the position stays at 1.
    EXPECT_EQ(out.position(), 9u);
    out.seek(0);
    out.put('H');
    out.resize(12);
    EXPECT_EQ(out.size(), 12u);
    EXPECT_EQ(out.position(), 1u);
    a.data().close(true);
    EXPECT_EQ(read_file("a.bin"), std::string("Hello!...\0\0\0", 12));
}

TEST_F(Fork, CopyThroughTheBufferedChain) {
    // The extraction path of a stored entry, 1 MiB plus an odd tail.
    std::string content(1048576 + 4321, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 13 + i / 4099);
    write_file("big.bin", content);
    file source(at("big.bin"));
    file target(at("copy.bin"));
    source.data().open();
    target.create(true);
    {
        stream::fork_input in(source.data());
        stream::fork_output out(target.data());
        stream::buffered_input buffered_in(in, 65536);
        stream::buffered_output buffered_out(out, 65536);
        stream::copy_transform copy;
        EXPECT_EQ(copy.process_full(buffered_in, buffered_out), content.size());
    }
    source.data().close(true);
    target.data().close(true);
    EXPECT_TRUE(read_file("copy.bin") == content);
}

}  // namespace
}  // namespace yo
