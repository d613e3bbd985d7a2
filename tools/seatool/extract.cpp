// seatool extract: finds the archive after the settings block (or takes the
// whole file), asks for a password only when an encrypted entry needs one,
// and shows progress when standard output is a terminal.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "foundation/un/exception.h"
#include "tools/seatool/seatool.h"
#include "foundation/format/folders.h"
#include "tools/readers/open_reader.h"

namespace seatool {

namespace {

std::string read_password_from_terminal() {
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
    return line;
}

class console_handler : public format::handler {
public:
    console_handler(const extract_options& options, std::uint64_t start, std::uint64_t end)
        : options_(options), start_(start), end_(end), terminal_(isatty(STDOUT_FILENO) != 0) {}
    ~console_handler() override {
        if (terminal_ && shown_)
            std::printf("\r%-70s\r", "");
    }

    bool file(yo::file& item) override {
        if (options_.skip_existing && item.exists())
            return false;
        current_ = item.path().last().system();
        show();
        return true;
    }
    void password(std::string& text) override {
        if (!options_.ask_password)
            text = options_.password;
        else if (isatty(STDIN_FILENO))
            text = read_password_from_terminal();
    }
    void notice(const std::string& text) override {
        std::fflush(stdout);
        std::fprintf(stderr, "%sseatool: warning: %s\n", terminal_ && shown_ ? "\n" : "", text.c_str());
    }
    void progress(std::uint64_t position) override {
        position_ = position;
        show();
    }

private:
    void show() {
        if (!terminal_)
            return;
        const std::uint64_t span = end_ > start_ ? end_ - start_ : 1;
        const std::uint64_t done = position_ > start_ ? position_ - start_ : 0;
        const unsigned percent = unsigned(done >= span ? 100 : done * 100 / span);
        std::printf("\r%3u%%  %-60.60s", percent, current_.c_str());
        std::fflush(stdout);
        shown_ = true;
    }

    const extract_options& options_;
    std::uint64_t start_, end_;
    std::uint64_t position_ = 0;
    bool terminal_;
    bool shown_ = false;
    std::string current_;
};

}  // namespace

int extract(const std::string& file, const std::string& destination, const extract_options& options) {
    try {
        yo::file sea(host_path(file));
        sea.data().open();
        format::opened_archive archive = format::open_reader(sea);

        yo::directory target(host_path(destination));
        format::create_directories(target.path());

        console_handler handler(options, archive.sea.archive_start, sea.data().size());
        archive.reader->set_handler(handler);
        archive.reader->extract_all(target);
        sea.data().close(false);
        return 0;
    } catch (const un::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, isatty(STDOUT_FILENO) ? "\nseatool: %s\n" : "seatool: %s\n", e.message().c_str());
        return 1;
    }
}

}  // namespace seatool
