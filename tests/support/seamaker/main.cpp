// seamaker command line: builds a SEA from a stub, an archive and the
// General settings, without the builder.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tests/support/seamaker/seamaker.h"

namespace {

// Printed for an unknown option, a value-taking option given last with no value, or a missing
// --stub, --archive or --out; each case exits with 2.
constexpr const char* usage =
    "usage: seamaker --stub STUB.exe --archive ARCHIVE --out SEA.exe\n"
    "                [--title TEXT] [--path EXPANSION_PATH] [--allow-recipient-path] [--create-path]\n";

}  // namespace

int main(int argc, char** argv) {
    std::string stub, archive, out;
    settings::general_settings general;
    // Defaults set before parsing, so --title and --path only override them.
    general.dialog_title = "Self-Extracting Archive";
    general.expansion_path = "<Recipient's Desktop>\\Expanded Files";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Without this check, a value-taking option given last would read past argv; it falls
        // through to the usage text instead.
        bool has_value = i + 1 < argc;
        if (arg == "--stub" && has_value)
            stub = argv[++i];
        else if (arg == "--archive" && has_value)
            archive = argv[++i];
        else if (arg == "--out" && has_value)
            out = argv[++i];
        else if (arg == "--title" && has_value)
            general.dialog_title = argv[++i];
        else if (arg == "--path" && has_value)
            general.expansion_path = argv[++i];
        else if (arg == "--allow-recipient-path")
            general.allow_recipient_path = true;
        else if (arg == "--create-path")
            general.create_path = true;
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (stub.empty() || archive.empty() || out.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        seamaker::bytes stub_bytes = seamaker::read_file(stub);
        // Only a warning: a stub whose size is not a multiple of the scan window is still
        // assembled as is.
        if (stub_bytes.size() % settings::scan_window != 0)
            std::fprintf(stderr, "seamaker: warning: %s is not a whole multiple of %u bytes\n", stub.c_str(),
                         unsigned(settings::scan_window));
        // The block is made from the parsed settings before the archive is read; any exception
        // from these steps gives exit code 1.
        seamaker::write_file(out, seamaker::assemble(stub_bytes, seamaker::standard_block(general),
                                                     seamaker::read_file(archive)));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seamaker: %s\n", e.what());
        return 1;
    }
}
