// What extract, list and test share on the terminal: the handler that asks
// for a password, shows progress on standard error (only when it is a
// terminal, and not with --quiet), lists entries with --verbose, and
// reports notices; and the one mapping from an error to an exit status.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "foundation/format/archive.h"
#include "foundation/un/exception.h"
#include "tools/seatool/seatool.h"

namespace seatool {

class console_handler : public format::handler {
public:
    console_handler(const run_options& options, std::uint64_t start, std::uint64_t end);
    ~console_handler() override;

    bool file(yo::file& item) override;
    void password(std::string& text) override;
    void notice(const std::string& text) override;
    void progress(std::uint64_t position) override;
    // Clears the progress line, so that a message starts on a line of its own.
    void clear();

private:
    void show(bool force);

    const run_options& options_;
    std::uint64_t start_, end_;
    std::uint64_t position_ = 0;
    bool terminal_;
    bool shown_ = false;
    std::string current_;
    std::chrono::steady_clock::time_point began_, last_shown_;
};

// A path as archives write names and the host writes paths: components
// joined with "/", whatever the reader split at.
std::string entry_name(const yo::path& path);

// Prints "seatool: " and the error's text on standard error and returns the
// exit status for the error: exit_password for a wrong or missing password,
// else exit_damaged.
int report(const un::exception& e);

}  // namespace seatool
