// seatool make: a SEA from an archive and a builder profile, on the host,
// with the bytes the builder's quiet build makes from the same profile: the
// profile becomes the panels' values and chunks in the assembly library,
// which also writes stub, block and archive and puts the SEA where the
// profile's SEA target says (or at --out), replacing or numbered as the
// profile says. An archive the recipient's stub could not expand is refused
// first, by the builder's own check. Nothing asks and nothing waits: every failure is a line on
// standard error and exit status 1.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assembly/names.h"
#include "assembly/panel_chunks.h"
#include "assembly/preflight.h"
#include "assembly/profile.h"
#include "assembly/sea.h"
#include "foundation/un/exception.h"
#include "tools/seatool/console.h"
#include "tools/seatool/seatool.h"

namespace seatool {

namespace {

// A failure of make: its line is printed by make() and the status is 1.
struct make_failure {
    std::string text;
};

std::string system_text(std::uint32_t code) { return std::strerror(int(code)); }

std::string folder_of(const std::string& path) {
    const std::size_t start = assembly::name_start(path);
    return start ? path.substr(0, start - 1) : std::string(".");
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data{std::istreambuf_iterator<char>(in), {}};
    if (in.bad())
        return std::nullopt;
    return data;
}

// A profile keeps paths in the Windows ANSI page; on the host they are read
// as Latin-1 (its printable part), which every ASCII path passes unchanged.
std::string latin1_to_utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The profile's icon file: the path as written when the host has it, else
// the file of that name beside the profile, where the builder saves it.
std::string icon_path(const std::string& ansi, const std::string& profile) {
    const std::string path = latin1_to_utf8(ansi);
    if (assembly::is_file(path))
        return path;
    if (profile.empty())
        return {};
    const std::string beside = folder_of(profile) + "/" + path.substr(assembly::name_start(path));
    return assembly::is_file(beside) ? beside : std::string();
}

// Where the stub program is: --stubs, else beside seatool, else the win32
// build tree this seatool was built beside.
std::string find_stub(const assembly::stub_kind& kind, const std::string& stubs) {
    std::vector<std::string> folders;
    if (!stubs.empty()) {
        folders.push_back(stubs);
    } else {
        std::string self(4096, '\0');
        const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
        if (length > 0)
            folders.push_back(folder_of(self.substr(0, std::size_t(length))));
#ifdef SEATOOL_BUILD_STUBS
        folders.push_back(SEATOOL_BUILD_STUBS);
#endif
    }
    std::string looked;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kind.program;
        if (assembly::is_file(path))
            return path;
        looked += (looked.empty() ? "" : ", ") + folder;
    }
    throw make_failure{std::string("the ") + kind.type + " stub " + kind.program + " was not found in " + looked +
                       "; name the folder that holds the stubs with --stubs DIR"};
}

std::string panel_name(std::uint32_t tag) {
    switch (tag) {
    case settings::tag_prop: return "General";
    case settings::tag_icon: return "SEA Icon";
    case settings::tag_ndlg: return "Notification Dialog";
    case settings::tag_emal: return "E-Mail Notification";
    default: return "Post-Extraction Processing";
    }
}

std::string desktop_folder() {
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop && *desktop)
        return desktop;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/Desktop" : std::string();
}

// The SEA's path as the profile's SEA target gives it; --out wins.
std::string target_path(const assembly::request& request, const make_options& options) {
    if (!options.out.empty())
        return options.out;
    const std::string name = request.archive.substr(assembly::name_start(request.archive));
    switch (request.target) {
    case assembly::sea_target::prompt_for_name:
        throw make_failure{std::string("the profile's SEA target is \"") + assembly::sea_target_rows[0] +
                           "\", which nothing can answer here; name the SEA with --out SEA.exe"};
    case assembly::sea_target::desktop: {
        const std::string desktop = desktop_folder();
        if (desktop.empty() || assembly::is_file(desktop) || !assembly::exists(desktop))
            throw make_failure{"the profile places the SEA on the desktop, and there is no desktop folder (" +
                               (desktop.empty() ? std::string("HOME is not set") : desktop) +
                               "); set XDG_DESKTOP_DIR or name the SEA with --out SEA.exe"};
        return assembly::sea_name(desktop + "/" + name);
    }
    case assembly::sea_target::archive_folder:
        return assembly::sea_name(request.archive);
    case assembly::sea_target::convert_archive:
    default:
        return assembly::sea_name(request.archive);
    }
}

// A temporary file for the SEA before it is placed; removed by its owner.
class temporary_sea {
public:
    temporary_sea() {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/seatool_SEA_XXXXXX";
        const int descriptor = mkstemp(pattern.data());
        if (descriptor < 0)
            throw make_failure{"no temporary file could be made for the SEA in " + folder_of(pattern) + ": " +
                               system_text(std::uint32_t(errno)) + "; set TMPDIR to a folder you can write to"};
        close(descriptor);
        path_ = pattern;
    }
    ~temporary_sea() { std::remove(path_.c_str()); }
    temporary_sea(const temporary_sea&) = delete;
    temporary_sea& operator=(const temporary_sea&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The builder's check before any SEA exists (assembly/preflight.h): an
// archive the recipient's stub could not expand is refused with the stub's
// own words; entries that would land on one file are only named, as the
// quiet build makes that SEA too.
void check_recipient_expands(const std::string& archive) {
    assembly::preflight_findings findings;
    try {
        yo::file file(host_path(archive));
        file.data().open();
        findings = assembly::preflight_archive(file);
        file.data().close(false);
    } catch (const un::exception& e) {
        throw make_failure{"the archive " + archive + " could not be read: " + error_text(e)};
    }
    if (!findings.unreadable.empty())
        throw make_failure{"the archive " + archive + " cannot be read as a ZIP or QVX5 archive: " +
                           findings.unreadable};
    if (!findings.expands())
        throw make_failure{"a SEA of " + archive + " would not expand on the recipient's computer:\n" +
                           assembly::refusal_lines(findings, findings.refusals.size())};
    for (const auto& [first, second] : findings.clashes)
        std::fprintf(stderr, "seatool: warning: \"%s\" and \"%s\" are one file on Windows\n", first.c_str(),
                     second.c_str());
}

std::string make_sea(const make_options& options) {
    const std::string& archive = options.archive;
    const assembly::stub_kind* kind = assembly::stub_for(archive);
    if (!kind)
        throw make_failure{"the archive must be a ZIP file (.zip) or a QVX5 file (.qvx): " + archive};
    if (!assembly::is_file(archive))
        throw make_failure{"the archive " + archive + " was not found"};

    assembly::profile_values values;
    if (!options.profile.empty()) {
        const std::optional<std::string> data = read_file(options.profile);
        if (!data)
            throw make_failure{"the profile " + options.profile + " could not be read: " + system_text(std::uint32_t(errno))};
        if (!assembly::is_profile(*data))
            throw make_failure{"the profile " + options.profile + " is not a profile file: it does not begin with \"" +
                               assembly::profile_key(IDS_PROFILE_HEADER) + "\""};
        values = assembly::read_profile(*data);
    }
    // The archive on the command line always wins over the profile's.
    values.general.archive = archive;

    assembly::request request;
    const auto refused = assembly::build_request(
        values, [&](const std::string& ansi) { return icon_path(ansi, options.profile); }, request);
    if (refused)
        throw make_failure{"the profile's " + panel_name(refused->tag) + " panel: " + refused->reason.text};

    check_recipient_expands(archive);

    const std::string stub_path = find_stub(*kind, options.stubs);
    const std::optional<std::string> stub_text = read_file(stub_path);
    if (!stub_text || stub_text->empty())
        throw make_failure{"the stub " + stub_path + " could not be read"};
    const std::vector<std::uint8_t> stub(stub_text->begin(), stub_text->end());
    const std::string target = target_path(request, options);

    // Writing and placing are two halves of one progress line.
    std::error_code ignored;
    const std::uint64_t total = stub.size() + request.block.size() + std::filesystem::file_size(archive, ignored);
    run_options shown;
    shown.quiet = options.quiet;
    console_handler bar(shown, 0, 2 * total);
    const auto report = [&](int half) -> assembly::progress {
        return [&, half](std::uint64_t done, std::uint64_t) {
            bar.progress(half * total + done);
            return true;
        };
    };
    temporary_sea temporary;
    try {
        assembly::write_sea(stub, request, temporary.path(), report(0));
    } catch (const assembly::file_error& error) {
        bar.clear();
        if (error.what == assembly::file_error::writing)
            throw make_failure{"the SEA could not be written to the temporary file " + error.path + ": " +
                               system_text(error.code) + "; set TMPDIR to a folder with room"};
        throw make_failure{"the archive " + archive + " could not be read" +
                           (error.code ? ": " + system_text(error.code) : std::string(": it ended early"))};
    }
    std::string placed;
    try {
        placed = assembly::place_sea(temporary.path(), target, request.replace, report(1));
    } catch (const assembly::file_error& error) {
        bar.clear();
        throw make_failure{"the SEA could not be written to " + error.path + ": " + system_text(error.code)};
    }
    bar.clear();
    // Converting: the archive goes only once the SEA stands complete.
    if (options.out.empty() && request.target == assembly::sea_target::convert_archive &&
        std::remove(archive.c_str()) != 0)
        throw make_failure{"the SEA was made at " + placed + ", but the archive " + archive +
                           " could not be removed: " + system_text(std::uint32_t(errno))};
    return placed;
}

}  // namespace

int make(const make_options& options) {
    try {
        std::printf("%s\n", make_sea(options).c_str());
        return exit_ok;
    } catch (const make_failure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "seatool: %s\n", failure.text.c_str());
        return exit_damaged;
    }
}

}  // namespace seatool
