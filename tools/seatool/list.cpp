// seatool list and seatool test: every entry with its sizes, method and
// time, and totals; or every entry decoded and checked without writing,
// each damaged one named.
#include <cstdio>
#include <ctime>

#include "foundation/un/exception.h"
#include "tools/readers/open_reader.h"
#include "tools/seatool/console.h"
#include "tools/seatool/seatool.h"

namespace seatool {

namespace {

class listing : public format::handler {
public:
    bool folder(yo::directory& item) override { return remember(item, true); }
    bool file(yo::file& item) override { return remember(item, false); }
    // Standard output is flushed first so the warning lands after the entry lines already printed
    // when both streams share one terminal.
    void notice(const std::string& text) override {
        std::fflush(stdout);
        std::fprintf(stderr, "seatool: warning: %s\n", text.c_str());
    }
    // A refusal is thrown as a format::exception, which list() catches as un::exception and hands
    // to report(). Lines already printed stay, and no totals follow.
    void entry(const format::entry_info& info) override {
        // What extraction would refuse ends the listing with the same error.
        if (!info.refusal.empty())
            throw format::exception(info.refusal, "format::archive");
        // The modified time is counted in ticks of 1/10,000,000 second from yo::time::unix_epoch.
        // Both values are cast to signed 64-bit before subtracting, so a time before the epoch
        // gives negative seconds instead of wrapping. For example, a time 36,000,000,000 ticks
        // past the epoch becomes 3,600 seconds.
        const std::time_t seconds = std::time_t((std::int64_t(info.modified.ticks()) - std::int64_t(yo::time::unix_epoch)) /
                                                10000000);
        // The buffer starts empty, so when localtime fails the modified column is left blank
        // instead of holding garbage.
        char when[32] = "";
        if (const std::tm* local = std::localtime(&seconds))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
        // A folder prints "folder" in the method column and gets a trailing "/" on its name. It
        // uses the name and kind that the latest folder() or file() call stored.
        std::printf("%12llu %12llu  %-9s %s  %s%s\n", (unsigned long long)info.size,
                    (unsigned long long)info.packed, folder_ ? "folder" : info.method.c_str(), when, name_.c_str(),
                    folder_ ? "/" : "");
        // Folders are only counted; their sizes never enter the size and packed totals.
        if (folder_) {
            ++folders;
        } else {
            ++files;
            size += info.size;
            packed += info.packed;
        }
    }

    // These are public so list() can read them for the totals line once archive.list() returns.
    std::uint64_t files = 0, folders = 0, size = 0, packed = 0;

private:
    bool remember(const yo::item& item, bool folder) {
        name_ = entry_name(item.path());
        folder_ = folder;
        return true;
    }
    std::string name_;
    bool folder_ = false;
};

// The file() override counts each file before the base class handles it. That count, next to
// damaged_files, gives the summary that test() prints.
class tester : public console_handler {
public:
    using console_handler::console_handler;
    bool file(yo::file& item) override {
        ++files;
        return console_handler::file(item);
    }
    void damaged(const yo::path& entry, const std::string& message) override {
        // clear() is called before this line is printed, as test() also does before its summary
        // and before rethrowing.
        clear();
        ++damaged_files;
        std::printf("damaged: %s: %s\n", entry_name(entry).c_str(), error_text(message).c_str());
        std::fflush(stdout);
    }
    std::uint64_t files = 0, damaged_files = 0;
};

}  // namespace

int list(const std::string& file) {
    try {
        yo::file sea(host_path(file));
        sea.data().open();
        format::opened_archive archive = format::open_reader(sea);
        // The header widths match the entry line. The modified column is 19 wide, the length of
        // "YYYY-MM-DD HH:MM:SS".
        std::printf("%12s %12s  %-9s %-19s  %s\n", "size", "packed", "method", "modified", "name");
        listing handler;
        archive.reader->set_handler(handler);
        archive.list();
        std::printf("%12llu %12llu  %llu files, %llu folders\n", (unsigned long long)handler.size,
                    (unsigned long long)handler.packed, (unsigned long long)handler.files,
                    (unsigned long long)handler.folders);
        return exit_ok;
    } catch (const un::exception& e) {
        return report(e);
    }
}

int test(const std::string& file, const run_options& options) {
    try {
        yo::file sea(host_path(file));
        sea.data().open();
        format::opened_archive archive = format::open_reader(sea);
        tester handler(options, archive.sea.archive_start, sea.data().size());
        archive.reader->set_handler(handler);
        // The inner catch only calls clear() and then rethrows, so the outer catch still reports
        // the error and sets the status.
        try {
            archive.reader->test_all();
        } catch (const un::exception&) {
            handler.clear();
            throw;
        }
        handler.clear();
        std::printf("%llu files tested, %llu damaged\n", (unsigned long long)handler.files,
                    (unsigned long long)handler.damaged_files);
        // Any damaged file makes the status exit_damaged, even though every entry was still
        // tested.
        return handler.damaged_files == 0 ? exit_ok : exit_damaged;
    } catch (const un::exception& e) {
        return report(e);
    }
}

}  // namespace seatool
