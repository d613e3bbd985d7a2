// seatool command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tolvex_version.h"
#include "tools/seatool/seatool.h"

namespace {

// This text goes to standard output for --help and to standard error through bad_usage().
constexpr const char* usage =
    "usage: seatool extract [--password TEXT] [--overwrite | --skip] [--keep-broken] [--quiet | --verbose]\n"
    "                       FILE DEST\n"
    "         extracts the archive of a SEA (after its settings block) or a plain\n"
    "         archive into DEST; existing files are overwritten unless --skip; a file\n"
    "         whose data fail is removed (the old file stays) unless --keep-broken\n"
    "       seatool list FILE\n"
    "         one line per entry (size, packed size, method, modified, name), then totals\n"
    "       seatool test [--password TEXT] [--quiet | --verbose] FILE\n"
    "         decodes every entry and checks it, writing nothing; names each damaged one\n"
    "       seatool check FILE\n"
    "         whether a SEA of the archive would expand on the recipient's machine:\n"
    "         nothing and status 0 when it would; else each entry it would refuse and\n"
    "         why (or why the archive cannot be read), status 1\n"
    "       seatool info FILE\n"
    "         shows the settings block of a SEA (where it is, whether it\n"
    "         verifies, each chunk and its fields), its signature, and the archive's entries\n"
    "       seatool qvx5 create [--comment TEXT] [--oem-names] [--method 0|13|15] [--level 1..9]\n"
    "                           [--block-exponent 9..24] [--password TEXT] OUT.QVX PATH...\n"
    "         makes a QVX5 archive holding each PATH under its own name, a\n"
    "         folder with everything in it; names are UTF-8 unless --oem-names;\n"
    "         files are stored (0, the default) or compressed with method 13 or 15\n"
    "         (method 13 at --level 1, fastest, to 9, smallest, 5 by default, on\n"
    "         every processor; method 15 in blocks of 2^20 bytes, or 2^N with\n"
    "         --block-exponent N), and encrypted with --password\n"
    "       seatool make [--profile FILE] [--out SEA.exe] [--stubs DIR] [--quiet] ARCHIVE\n"
    "         makes a SEA of a .zip or .qvx archive with the settings of a builder\n"
    "         profile, byte for byte as the builder's quiet build does (seatool make\n"
    "         --help tells more)\n"
    "\n"
    "       seatool --version\n"
    "         prints seatool's version, which is that of the programs built with it\n"
    "\n"
    "extract, test and make show progress on standard error when it is a terminal\n"
    "(--quiet: never); --verbose names each file on standard output.\n"
    "\n"
    "exit status: 0 success; 1 damaged or refused archive (or another failure);\n"
    "             2 usage error; 3 wrong or missing password\n";

// This text goes to standard output for make --help and to standard error when make gets other
// than one operand.
constexpr const char* make_usage =
    "usage: seatool make [--profile FILE] [--out SEA.exe] [--stubs DIR] [--quiet] ARCHIVE\n"
    "\n"
    "Makes a SEA of ARCHIVE (.zip or .qvx) on this machine, with the same bytes as\n"
    "  tolvex.exe ARCHIVE -quiet -profile FILE\n"
    "makes from the same profile: the settings of every panel, the SEA icon the\n"
    "profile names (ICON_FILE=, looked for beside the profile when its path is not\n"
    "there), the SEA target and \"Replace existing SEA\" (else a numbered name).\n"
    "Without --profile the builder's starting settings are used.\n"
    "\n"
    "  --profile FILE  a profile saved by the builder (File > Save Configuration...)\n"
    "  --out SEA.exe   where the SEA goes, in place of the profile's SEA target\n"
    "                  (needed when the target is \"Prompt for SEA name and location\")\n"
    "  --stubs DIR     the folder holding wendlock_zip.exe and wendlock_qvx5.exe;\n"
    "                  else seatool's own folder, else the build tree's stub folder\n"
    "  --quiet         no progress on standard error\n"
    "\n"
    "Prints where the SEA went. Nothing is asked and nothing waits: any failure\n"
    "(a missing archive, profile or stub, a setting the builder would refuse)\n"
    "is one line on standard error and exit status 1.\n"
    "\n"
    "A release pipeline:\n"
    "  zip -r product.zip product/                           # the archive\n"
    "  seatool make --profile release.txt --out product.exe product.zip\n"
    "  osslsigncode sign -certs cert.pem -key key.pem -n Product \\\n"
    "      -in product.exe -out product-signed.exe          # optional signing\n"
    "  seatool test product-signed.exe                        # reads it back\n";

// Each malformed command line ends here, with the full usage on standard error and exit_usage as
// the status.
int bad_usage() {
    std::fputs(usage, stderr);
    return seatool::exit_usage;
}

// The options extract and test share; false on an unknown option.
// Operands go to `names`.
bool parse_run_options(const std::vector<std::string>& args, seatool::run_options& options,
                       std::vector<std::string>& names, bool& overwrite) {
    // Counting starts at 1 to skip the command word.
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A --password with no value after it falls through to the unknown-option branch. For
        // example, {"test","--password"} returns false.
        if (args[i] == "--password" && i + 1 < args.size()) {
            options.password = args[++i];
            // A password given on the command line turns off asking for one.
            options.ask_password = false;
        } else if (args[i] == "--overwrite") {
            overwrite = true;
        } else if (args[i] == "--skip") {
            options.skip_existing = true;
        } else if (args[i] == "--keep-broken") {
            options.keep_broken = true;
        } else if (args[i] == "--quiet") {
            options.quiet = true;
        } else if (args[i] == "--verbose") {
            options.verbose = true;
        } else if (args[i].rfind("--", 0) == 0) {
            return false;
        } else {
            names.push_back(args[i]);
        }
    }
    // --quiet with --verbose, or --overwrite with --skip, is refused. overwrite is returned
    // through its own reference; main only uses it to reject it for test.
    return !(options.quiet && options.verbose) && !(overwrite && options.skip_existing);
}

// args[0] is "qvx5", so the only subcommand accepted is "create" in args[1].
int create_qvx5(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1] != "create")
        return bad_usage();
    seatool::create_options options;
    std::vector<std::string> names;
    // Counting starts at 2, past "qvx5 create".
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--comment" && i + 1 < args.size())
            options.comment = args[++i];
        else if (args[i] == "--oem-names")
            options.oem_names = true;
        else if (args[i] == "--method" && i + 1 < args.size() &&
                 (args[i + 1] == "0" || args[i + 1] == "13" || args[i + 1] == "15"))
            options.method = std::uint8_t(std::stoi(args[++i]));
        else if (args[i] == "--password" && i + 1 < args.size())
            options.password = args[++i];
        else if (args[i] == "--block-exponent" && i + 1 < args.size() && args[i + 1].size() <= 2 &&
                 args[i + 1].find_first_not_of("0123456789") == std::string::npos && std::stoi(args[i + 1]) >= 9 &&
                 std::stoi(args[i + 1]) <= 24)
            options.block_exponent = unsigned(std::stoi(args[++i]));
        else if (args[i] == "--level") {
            // --level gets its own message in place of the full usage. A value such as "10" or "0"
            // fails the single-digit 1 to 9 test.
            if (i + 1 == args.size() || args[i + 1].size() != 1 || args[i + 1][0] < '1' || args[i + 1][0] > '9') {
                std::fputs("seatool: --level takes a number from 1 (fastest) to 9 (smallest)\n", stderr);
                return seatool::exit_usage;
            }
            // One digit minus '0' gives the level. For example, '7' gives 7.
            options.level = unsigned(args[++i][0] - '0');
        } else if (args[i].rfind("--", 0) == 0)
            return bad_usage();
        else
            names.push_back(args[i]);
    }
    // At least the output archive and one PATH are needed.
    if (names.size() < 2)
        return bad_usage();
    // The first operand is copied out before the erase, and the rest become the PATH list.
    const std::string archive = names.front();
    names.erase(names.begin());
    return seatool::create_qvx5(archive, names, options);
}

int make(const std::vector<std::string>& args) {
    seatool::make_options options;
    std::vector<std::string> names;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // --help anywhere wins over later words. An unknown option earlier in the line returns
        // bad_usage first.
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(make_usage, stdout);
            return seatool::exit_ok;
        }
        if (args[i] == "--profile" && i + 1 < args.size())
            options.profile = args[++i];
        else if (args[i] == "--out" && i + 1 < args.size())
            options.out = args[++i];
        else if (args[i] == "--stubs" && i + 1 < args.size())
            options.stubs = args[++i];
        else if (args[i] == "--quiet")
            options.quiet = true;
        else if (args[i].rfind("--", 0) == 0)
            return bad_usage();
        else
            names.push_back(args[i]);
    }
    // A wrong operand count shows make's own usage, not the general one.
    if (names.size() != 1) {
        std::fputs(make_usage, stderr);
        return seatool::exit_usage;
    }
    options.archive = names.front();
    return seatool::make(options);
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return bad_usage();
    const std::string command = args.front();
    // --help, -h and --version only count as the first word.
    if (command == "--help" || command == "-h") {
        std::fputs(usage, stdout);
        return seatool::exit_ok;
    }
    if (command == "--version") {
        std::puts("seatool " TOLVEX_VERSION);
        return seatool::exit_ok;
    }
    // info, list and check take exactly one operand and no options.
    if (command == "info")
        return args.size() == 2 ? seatool::info(args[1]) : bad_usage();
    if (command == "list")
        return args.size() == 2 ? seatool::list(args[1]) : bad_usage();
    if (command == "check")
        return args.size() == 2 ? seatool::check(args[1]) : bad_usage();
    if (command == "qvx5")
        return create_qvx5(args);
    if (command == "make")
        return make(args);
    // Any other command word is a usage error. Only extract and test continue to the shared option
    // parser.
    if (command != "extract" && command != "test")
        return bad_usage();

    seatool::run_options options;
    std::vector<std::string> names;
    bool overwrite = false;
    if (!parse_run_options(args, options, names, overwrite))
        return bad_usage();
    // test takes one FILE and refuses the options that only concern writing: --overwrite, --skip
    // and --keep-broken.
    if (command == "test")
        return names.size() == 1 && !overwrite && !options.skip_existing && !options.keep_broken
                   ? seatool::test(names[0], options)
                   : bad_usage();
    // extract needs exactly FILE and DEST.
    if (names.size() != 2)
        return bad_usage();
    return seatool::extract(names[0], names[1], options);
}
