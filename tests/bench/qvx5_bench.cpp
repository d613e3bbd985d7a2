// QVX5's two decoders against the command-line tools of their kind, on one
// mixed input in one run: Quorvel (method 15) decoding against `bzip2 -d`,
// ISP (method 13) decoding against `gzip -d`, and the sizes of our method-15
// and method-13 streams against `bzip2 -9` and `gzip -9`.
//
// The input is gathered from what any Debian machine has, in this order:
// text (/usr/share/doc, files as they are, not the gzipped ones), source
// code (/usr/include) and programs (ELF files in /usr/bin), each taken by
// sorted path up to its share, 32 MiB in all; it is left in the data
// folder as mixed.bin with the peers' and our compressed files beside it.
//
// Timing: the best of three runs each. Our decoders run in this process
// from memory into nothing, as the item reader drives them (the decompress
// transform with its 64 KiB buffers); the peers run as processes reading
// their file (in the page cache) and writing to /dev/null.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/null_output.h"
#include "foundation/stream/transforms.h"
#include "foundation/stream/vector_output.h"
#include "qvx5/algorithm/isp/decompressor.h"
#include "qvx5/algorithm/isp/encoder.h"
#include "qvx5/algorithm/quorvel/decompressor.h"
#include "qvx5/algorithm/quorvel/encoder.h"
#include "tests/bench/bench.h"

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::size_t mib = 1 << 20;

bytes read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void write_file(const fs::path& p, const bytes& data) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

bool is_elf(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    return f && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// Regular files below `root` (not through links), sorted by path, that
// `take` accepts, appended until `share` bytes.
template <class Take>
void gather(bytes& out, const fs::path& root, std::size_t share, Take take) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && take(it->path()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    const std::size_t end = out.size() + share;
    for (const fs::path& f : files) {
        if (out.size() >= end)
            break;
        bytes data = read_file(f);
        data.resize(std::min(data.size(), end - out.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
}

bytes mixed_input() {
    bytes data;
    gather(data, "/usr/share/doc", 10 * mib, [](const fs::path& p) { return p.extension() != ".gz"; });
    gather(data, "/usr/include", 12 * mib, [](const fs::path&) { return true; });
    gather(data, "/usr/bin", 10 * mib, [](const fs::path& p) { return is_elf(p); });
    return data;
}

template <class Compress>
bytes compressed(const bytes& data, Compress compress) {
    stream::memory_input in(stream::block(data.data(), data.size()));
    bytes out;
    stream::vector_output target(out, 0);
    compress(in, target);
    target.flush();
    return out;
}

// Decodes `stream` as the item reader does; checks the result once.
template <class Decoder>
double decode_time(const bytes& stream, const bytes& expected) {
    Decoder decoder;
    stream::decompress_transform transform(decoder, 65536, 65536);
    {
        stream::memory_input in(stream::block(stream.data(), stream.size()));
        bytes out;
        stream::vector_output target(out, 0);
        transform.process_full(in, target);
        if (out != expected) {
            std::fprintf(stderr, "qvx5_bench: a decoder did not give the input back\n");
            std::exit(1);
        }
    }
    return bench::best_of(3, [&] {
        stream::memory_input in(stream::block(stream.data(), stream.size()));
        stream::null_output nothing;
        transform.process_full(in, nothing);
    });
}

double command_time(const std::string& command) {
    return bench::best_of(3, [&] {
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "qvx5_bench: %s failed\n", command.c_str());
            std::exit(1);
        }
    });
}

std::uintmax_t size_of(const fs::path& p) { return fs::file_size(p); }

}  // namespace

int main() {
    const fs::path dir = bench::data_dir() / "qvx5";
    fs::create_directories(dir);
    const bytes data = mixed_input();
    const fs::path input = dir / "mixed.bin";
    write_file(input, data);
    std::printf("input: %.1f MiB of text, source code and programs\n", double(data.size()) / mib);

    const std::string quoted = "'" + input.string() + "'";
    if (std::system(("bzip2 -9 -k -f " + quoted + " && gzip -9 -k -f " + quoted).c_str()) != 0) {
        std::fprintf(stderr, "qvx5_bench: bzip2 or gzip failed\n");
        return 1;
    }
    const fs::path bz2 = dir / "mixed.bin.bz2", gz = dir / "mixed.bin.gz";

    const bytes q = compressed(data, [](stream::input& in, stream::output& out) { algorithm::quorvel::compress(in, out); });
    const bytes i = compressed(data, [](stream::input& in, stream::output& out) { algorithm::isp::compress(in, out); });
    write_file(dir / "mixed.m15", q);
    write_file(dir / "mixed.m13", i);

    const double q_time = decode_time<algorithm::quorvel::decompressor>(q, data);
    const double bz_time = command_time("bzip2 -d -c '" + bz2.string() + "' >/dev/null");
    const double i_time = decode_time<algorithm::isp::decompressor>(i, data);
    const double gz_time = command_time("gzip -d -c '" + gz.string() + "' >/dev/null");

    bench::report("method 15 decode", double(data.size()), q_time, "bzip2 -d", bz_time);
    bench::report("method 13 decode", double(data.size()), i_time, "gzip -d", gz_time);
    std::printf("method 15 / bzip2 -d time: %.2f (goal: at most 0.6 on two cores)\n", q_time / bz_time);
    std::printf("method 13 / gzip -d time: %.2f (goal: at most 1.2)\n", i_time / gz_time);
    std::printf("method 15 / bzip2 -9 size: %zu / %ju = %.3f (goal: at most 1)\n", q.size(), size_of(bz2),
                double(q.size()) / double(size_of(bz2)));
    std::printf("method 13 / gzip -9 size: %zu / %ju = %.3f (goal: at most 0.93)\n", i.size(), size_of(gz),
                double(i.size()) / double(size_of(gz)));
    return 0;
}
