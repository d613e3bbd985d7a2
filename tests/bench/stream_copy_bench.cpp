// Copies a 256 MiB file the way a stored entry is extracted (fork input ->
// buffered input -> copy transform -> buffered output -> fork output) and
// compares the throughput with `cp` copying the same file in the same run.
// Both write into the page cache; the source is read once beforehand so that
// neither side pays for the first read from disk.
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

namespace {

constexpr std::uint64_t file_size = 256ull << 20;
constexpr std::uint32_t buffer_size = 65536;  // what the readers use
constexpr int runs = 5;

// Incompressible content, made once and kept between runs.
void make_source(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) == file_size)
        return;
    yo::file source(yo::path(any::string(path.string())));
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
    yo::file source{yo::path(any::string(from))};
    yo::file target{yo::path(any::string(to))};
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

}  // namespace

int main() {
    std::filesystem::current_path(bench::data_dir());
    const std::string source = "copy_source.bin";
    const std::string ours = "copy_stream.bin";
    const std::string theirs = "copy_cp.bin";
    make_source(source);

    const std::string cp = "cp '" + source + "' '" + theirs + "'";
    if (std::system(("cat '" + source + "' > /dev/null").c_str()) != 0)
        return 1;
    std::uint64_t moved = 0;
    // Alternate the two so that both see the same state of the machine.
    double best_stream = 1e300, best_cp = 1e300;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(ours);
        std::filesystem::remove(theirs);
        best_stream = std::min(best_stream, bench::seconds([&] { moved = stream_copy(source, ours); }));
        best_cp = std::min(best_cp, bench::seconds([&] {
            if (std::system(cp.c_str()) != 0)
                std::exit(1);
        }));
    }
    if (moved != file_size || std::filesystem::file_size(ours) != file_size) {
        std::fprintf(stderr, "stream copy moved %llu bytes\n", (unsigned long long)moved);
        return 1;
    }
    bench::report("stream copy 256 MiB (fork, buffered, copy transform)", double(file_size), best_stream, "cp",
                  best_cp);
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);
    return 0;
}
