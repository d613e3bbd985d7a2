// seatool extract: finds the archive after the settings block (or takes the
// whole file), asks for a password only when an encrypted entry needs one,
// and shows progress on standard error when it is a terminal.
#include "foundation/format/folders.h"
#include "foundation/un/exception.h"
#include "tools/readers/open_reader.h"
#include "tools/seatool/console.h"
#include "tools/seatool/seatool.h"

namespace seatool {

int extract(const std::string& file, const std::string& destination, const run_options& options) {
    try {
        yo::file sea(host_path(file));
        sea.data().open();
        format::opened_archive archive = format::open_reader(sea);

        yo::directory target(host_path(destination));
        format::create_directories(target.path());

        console_handler handler(options, archive.sea.archive_start, sea.data().size());
        archive.reader->set_handler(handler);
        archive.reader->set_keep_broken(options.keep_broken);
        try {
            archive.reader->extract_all(target);
        } catch (const un::exception&) {
            handler.clear();
            throw;
        }
        sea.data().close(false);
        return exit_ok;
    } catch (const un::exception& e) {
        return report(e);
    }
}

}  // namespace seatool
