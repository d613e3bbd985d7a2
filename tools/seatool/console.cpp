/*
 * Implements the terminal handler. A progress line on standard error is redrawn in place with
 * carriage returns, throttled, and cleared before any other output so that messages start on a
 * line of their own. The percentage is measured between the start and end offsets given at
 * construction. The file also supplies the password from the options or the terminal, and maps
 * errors to exit statuses.
 */
#include "tools/seatool/console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace seatool {

namespace {

// Progress is redrawn at most this often: a terminal that redraws on every
// 32 KB of a fast archive costs more than the decoding.
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// Echo is turned off only when stdin is a terminal, and the saved settings are restored after the
// line is read. The newline is printed because the user's Enter was not echoed.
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

}  // namespace

// Progress is drawn only when stderr is a terminal and quiet is off; began_ is the zero point for
// the speed figure.
console_handler::console_handler(const run_options& options, std::uint64_t start, std::uint64_t end)
    : options_(options),
      start_(start),
      end_(end),
      terminal_(!options.quiet && isatty(STDERR_FILENO) != 0),
      began_(std::chrono::steady_clock::now()) {}

console_handler::~console_handler() { clear(); }

void console_handler::clear() {
    // Overwrites up to 79 columns with spaces and returns the cursor, so the next output starts on
    // a blank line.
    if (shown_)
        std::fprintf(stderr, "\r%-79s\r", "");
    shown_ = false;
}

bool console_handler::file(yo::file& item) {
    // Returns false before showing anything when skip_existing is set and the target already
    // exists.
    if (options_.skip_existing && item.exists())
        return false;
    current_ = entry_name(item.path());
    if (options_.verbose) {
        clear();
        std::printf("%s\n", current_.c_str());
        std::fflush(stdout);
    }
    // Forced, so each new entry's name appears even inside the redraw interval.
    show(true);
    return true;
}

void console_handler::password(std::string& text) {
    // Without ask_password the password from the options is used. Otherwise it is read only when
    // stdin is a terminal, and `text` is left unchanged when it is not.
    if (!options_.ask_password) {
        text = options_.password;
    } else if (isatty(STDIN_FILENO)) {
        clear();
        text = read_password_from_terminal();
    }
}

void console_handler::notice(const std::string& text) {
    clear();
    std::fflush(stdout);
    std::fprintf(stderr, "seatool: warning: %s\n", text.c_str());
}

void console_handler::progress(std::uint64_t position) {
    position_ = position;
    show(false);
}

// "  42%   1.5 MB  12.3 MB/s  docs/readme.md"
void console_handler::show(bool force) {
    if (!terminal_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A forced draw, or the first one, ignores the 100 ms throttle.
    if (!force && shown_ && now - last_shown_ < redraw_interval)
        return;
    last_shown_ = now;
    // span is at least 1, which rules out a division by zero. Example: start 1000, end 5000,
    // position 3000 gives done 2000 and 2000*100/4000 = 50%.
    const std::uint64_t span = end_ > start_ ? end_ - start_ : 1;
    const std::uint64_t done = position_ > start_ ? position_ - start_ : 0;
    const unsigned percent = unsigned(done >= span ? 100 : done * 100 / span);
    const double seconds = std::chrono::duration<double>(now - began_).count();
    const double megabytes = double(done) / 1e6;
    // The name is padded or cut to 48 columns so that a shorter name fully overwrites a longer
    // one.
    std::fprintf(stderr, "\r%3u%% %7.1f MB %7.1f MB/s  %-48.48s", percent, megabytes,
                 seconds > 0 ? megabytes / seconds : 0.0, current_.c_str());
    std::fflush(stderr);
    shown_ = true;
}

std::string entry_name(const yo::path& path) {
    std::string name;
    bool first = true;
    for (const any::string& component : path.components()) {
        if (!first)
            name += '/';
        name += component.system();
        first = false;
    }
    return name;
}

int report(const un::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "seatool: %s\n", error_text(e).c_str());
    return dynamic_cast<const format::password_exception*>(&e) ? exit_password : exit_damaged;
}

}  // namespace seatool
