// Moving stored bytes, against `dd bs=64K` copying the same 256 MiB file in
// the same run (cp and cat clone blocks inside the kernel and are no
// yardstick for an extractor, which must read every byte):
//  - the stream chain alone (fork input -> buffered input -> copy transform
//    -> buffered output -> fork output);
//  - one stored entry of a ZIP archive extracted by the reader, which adds
//    the window, progress counting and the CRC-32 check (goal: at most 2 x
//    dd's time).
// All write into the page cache; the source is read once beforehand so that
// no side pays for the first read from disk.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/stream/buffered_input.h"
#include "foundation/stream/fork_stream.h"
#include "foundation/stream/output_filters.h"
#include "foundation/stream/transforms.h"
#include "foundation/yo/item.h"
#include "tests/bench/bench.h"
#include "zip/format/zip/archive.h"

namespace {

constexpr std::uint64_t file_size = 256ull << 20;
constexpr std::uint32_t buffer_size = 65536;  // what the readers use
constexpr int runs = 5;

yo::path host(const std::string& name) { return yo::path(any::string(name)); }

// Incompressible content, made once and kept between runs.
void make_source(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) == file_size)
        return;
    yo::file source(host(path.string()));
    source.create(true);
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> block(buffer_size / 8);
    for (std::uint64_t done = 0; done < file_size; done += buffer_size) {
        for (std::uint64_t& word : block)
            word = random();
        source.data().write(block.data(), buffer_size);
    }
    source.data().close(true);
}

std::uint64_t stream_copy(const std::string& from, const std::string& to) {
    yo::file source{host(from)};
    yo::file target{host(to)};
    source.data().open();
    target.create(true);
    std::uint64_t moved;
    {
        stream::fork_input in(source.data());
        stream::fork_output out(target.data());
        stream::buffered_input buffered_in(in, buffer_size);
        stream::buffered_output buffered_out(out, buffer_size);
        stream::copy_transform copy;
        moved = copy.process_full(buffered_in, buffered_out);
        buffered_out.flush();
    }
    source.data().close(true);
    target.data().close(true);
    return moved;
}

void extract(const std::string& archive, const std::string& folder) {
    yo::file source{host(archive)};
    source.data().open();
    format::zip::archive reader(source);
    yo::directory destination{host(folder)};
    reader.extract_all(destination);
    source.data().close(true);
}

void run_or_exit(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::exit(1);
}

}  // namespace

int main() {
    std::filesystem::current_path(bench::data_dir());
    const std::string source = "copy_source.bin";
    const std::string ours = "copy_stream.bin";
    const std::string theirs = "copy_dd.bin";
    const std::string archive = "copy_stored.zip";
    const std::string folder = "copy_extracted";
    make_source(source);
    if (!std::filesystem::exists(archive))
        run_or_exit("zip -q -0 '" + archive + "' '" + source + "'");
    std::filesystem::create_directories(folder);

    const std::string dd = "dd if='" + source + "' of='" + theirs + "' bs=64K status=none";
    run_or_exit("cat '" + source + "' '" + archive + "' > /dev/null");
    std::uint64_t moved = 0;
    // The three take turns so that all see the same state of the machine.
    double best_stream = 1e300, best_entry = 1e300, best_dd = 1e300;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(ours);
        std::filesystem::remove(theirs);
        std::filesystem::remove(std::filesystem::path(folder) / source);
        best_stream = std::min(best_stream, bench::seconds([&] { moved = stream_copy(source, ours); }));
        best_entry = std::min(best_entry, bench::seconds([&] { extract(archive, folder); }));
        best_dd = std::min(best_dd, bench::seconds([&] { run_or_exit(dd); }));
    }
    if (moved != file_size || std::filesystem::file_size(ours) != file_size ||
        std::filesystem::file_size(std::filesystem::path(folder) / source) != file_size) {
        std::fprintf(stderr, "stream copy moved %llu bytes\n", (unsigned long long)moved);
        return 1;
    }
    bench::report("stream copy 256 MiB (fork, buffered, copy transform)", double(file_size), best_stream, "dd bs=64K",
                  best_dd);
    bench::report("stored entry 256 MiB (ZIP reader, CRC-32; goal ratio >= 0.5)", double(file_size), best_entry,
                  "dd bs=64K", best_dd);
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);
    std::filesystem::remove_all(folder);
    return 0;
}
