// seatool command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/seatool/seatool.h"

namespace {

constexpr const char* usage =
    "usage: seatool extract [--password TEXT] [--overwrite | --skip] FILE DEST\n"
    "         extracts the archive of a SEA (after its settings block) or a plain\n"
    "         archive into DEST; existing files are overwritten unless --skip\n"
    "       seatool info FILE\n"
    "         shows the settings block of a SEA (where it is, whether it\n"
    "         verifies, each chunk and its fields) and the archive's entries\n"
    "       seatool qvx5 create [--comment TEXT] [--oem-names] OUT.QVX PATH...\n"
    "         makes a QVX5 archive holding each PATH under its own name, a\n"
    "         folder with everything in it; names are UTF-8 unless --oem-names\n";

int bad_usage() {
    std::fputs(usage, stderr);
    return 2;
}

int create_qvx5(const std::vector<std::string>& args) {
    if (args.size() < 2 || args[1] != "create")
        return bad_usage();
    seatool::create_options options;
    std::vector<std::string> names;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--comment" && i + 1 < args.size())
            options.comment = args[++i];
        else if (args[i] == "--oem-names")
            options.oem_names = true;
        else if (args[i].rfind("--", 0) == 0)
            return bad_usage();
        else
            names.push_back(args[i]);
    }
    if (names.size() < 2)
        return bad_usage();
    const std::string archive = names.front();
    names.erase(names.begin());
    return seatool::create_qvx5(archive, names, options);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return bad_usage();
    const std::string command = args.front();
    if (command == "info")
        return args.size() == 2 ? seatool::info(args[1]) : bad_usage();
    if (command == "qvx5")
        return create_qvx5(args);
    if (command != "extract")
        return bad_usage();

    seatool::extract_options options;
    std::vector<std::string> names;
    bool overwrite = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--password" && i + 1 < args.size()) {
            options.password = args[++i];
            options.ask_password = false;
        } else if (args[i] == "--overwrite") {
            overwrite = true;
        } else if (args[i] == "--skip") {
            options.skip_existing = true;
        } else if (args[i].rfind("--", 0) == 0) {
            return bad_usage();
        } else {
            names.push_back(args[i]);
        }
    }
    if (names.size() != 2 || (overwrite && options.skip_existing))
        return bad_usage();
    return seatool::extract(names[0], names[1], options);
}
