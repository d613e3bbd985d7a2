// Deflate decoding speed: our decompressor (behind the stream interfaces,
// as the item reader runs it) against zlib's inflate and libdeflate, on the
// same data in one run. The data is a mix found on any Debian machine: a
// text corpus (manual pages, unpacked), source code (system headers, Python
// library) and already-compressed bytes (gzip files taken as they are),
// each compressed once with zlib level 6 and decoded until at least 100 MiB
// came out per decoder (median round, decoders taking turns). Three runs,
// each printing MB/s per kind and overall and the ratios; then each run's
// ratios beside their goals and in how many runs the goals held.
//
// The host program gathers the data and also leaves it in its data folder.
// The same program built for 32-bit Windows (what recipients run) takes
// that folder as its argument and runs under Wine against zlib cross-built
// for Windows; there is no libdeflate there.
#include <zlib.h>
#ifdef TOLVEX_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "foundation/stream/transforms.h"
#include "tests/bench/bench.h"
#include "tests/zip/zlib_raw.h"
#include "zip/algorithm/deflate/decompressor.h"

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::size_t mib = 1 << 20;
constexpr std::size_t target_output = 100 * mib;

bytes read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

#ifndef _WIN32
void write_file(const fs::path& p, const bytes& data) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

bytes gunzip(const bytes& gz) {
    z_stream z{};
    inflateInit2(&z, 16 + 15);
    z.next_in = const_cast<Bytef*>(gz.data());
    z.avail_in = uInt(gz.size());
    bytes out;
    std::uint8_t chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// Files below the roots with one of the extensions, in a fixed order, until
// `limit` bytes; `unpack` gunzips each first.
bytes gather(std::vector<const char*> roots, std::vector<std::string> extensions, std::size_t limit,
             bool unpack) {
    std::vector<fs::path> files;
    for (const char* root : roots) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec || !it->is_regular_file(ec) || it->is_symlink(ec))
                continue;
            const std::string name = it->path().filename().string();
            for (const auto& ext : extensions)
                if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
                    files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    bytes all;
    for (const auto& f : files) {
        if (all.size() >= limit)
            break;
        bytes data = read_file(f);
        if (unpack)
            data = gunzip(data);
        all.insert(all.end(), data.begin(), data.end());
    }
    all.resize(std::min(all.size(), limit));
    return all;
}
#endif

// Where extracted bytes would go: counts them and touches each block, so
// nothing can be optimised away.
class null_output : public stream::output {
public:
    using stream::output::put;
    using stream::output::write;
    void write(const void* buffer, std::uint32_t count) override {
        count_ += count;
        if (count != 0)
            check_ += static_cast<const std::uint8_t*>(buffer)[count - 1];
    }
    void put(std::uint8_t byte) override { write(&byte, 1); }
    std::uint64_t position() override { return count_; }
    std::uint64_t count_ = 0;
    std::uint64_t check_ = 0;
};

std::size_t ours(const bytes& compressed) {
    stream::memory_input in(stream::block(compressed.data(), compressed.size()));
    null_output out;
    algorithm::deflate::decompressor decoder;
    stream::decompress_transform inflate(decoder, 65536, 65536);
    return std::size_t(inflate.process_full(in, out));
}

std::size_t zlib(const bytes& compressed) {
    static std::uint8_t chunk[65536];
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    std::size_t total = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        total += sizeof chunk - z.avail_out;
    }
    inflateEnd(&z);
    return total;
}

#ifdef TOLVEX_LIBDEFLATE
std::size_t with_libdeflate(const bytes& compressed, bytes& out) {
    static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::size_t got = 0;
    libdeflate_deflate_decompress(d, compressed.data(), compressed.size(), out.data(), out.size(), &got);
    return got;
}
#endif

// Runs the decoders in turn, round after round, until each produced at least
// target_output bytes, and takes each one's median round: other work on the
// machine then weighs on all of them alike.
std::vector<double> megabytes_per_second(std::size_t expected, const std::vector<std::function<std::size_t()>>& decoders) {
    const std::size_t rounds = std::max<std::size_t>(5, (target_output + expected - 1) / expected);
    std::vector<std::vector<double>> seconds(decoders.size());
    for (std::size_t r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < decoders.size(); ++i) {
            const std::size_t which = (i + r) % decoders.size();
            const auto start = std::chrono::steady_clock::now();
            if (decoders[which]() != expected) {
                std::fprintf(stderr, "deflate_bench: a decoder produced the wrong size\n");
                std::exit(1);
            }
            seconds[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::vector<double> result;
    for (auto& s : seconds) {
        std::nth_element(s.begin(), s.begin() + std::ptrdiff_t(s.size() / 2), s.end());
        result.push_back(double(expected) / 1e6 / s[s.size() / 2]);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    struct kind {
        const char* name;
        const char* label;  // in the summary
        const char* file;   // in the data folder
        bytes data;
    };
    std::vector<kind> kinds = {{"text (manual pages)", "text", "deflate_text.bin", {}},
                               {"source code", "source", "deflate_source.bin", {}},
                               {"compressed (gzip files)", "compressed", "deflate_compressed.bin", {}}};
    if (argc > 1) {
        for (kind& k : kinds)
            k.data = read_file(fs::path(argv[1]) / k.file);
    } else {
#ifdef _WIN32
        std::fprintf(stderr, "usage: deflate_bench DATA_FOLDER (left there by the host's deflate_bench)\n");
        return 2;
#else
        kinds[0].data = gather({"/usr/share/man"}, {".gz"}, 24 * mib, true);
        kinds[1].data = gather({"/usr/include", "/usr/lib/python3"}, {".h", ".py"}, 24 * mib, false);
        kinds[2].data = gather({"/usr/share/doc", "/usr/share/man"}, {".gz"}, 8 * mib, false);
        for (const kind& k : kinds)
            write_file(bench::data_dir() / k.file, k.data);
#endif
    }

#ifdef TOLVEX_LIBDEFLATE
    const char* peers = "zlib and libdeflate";
#else
    const char* peers = "zlib";
#endif
    // The goals, held in every one of the runs: against libdeflate on the
    // host (per kind: text and source, already-compressed data), against
    // zlib overall in the 32-bit build.
    constexpr int runs = 3;
    const double ldf_goals[] = {1.0, 1.0, 0.95};
    constexpr double zlib_goal_32 = 2.0;
    const bool wide = sizeof(void*) == 8;

    std::vector<bytes> compressed;
    for (const auto& k : kinds)
        compressed.push_back(k.data.empty() ? bytes() : zip_test::deflate_raw(k.data, 6));
    std::vector<std::vector<double>> ldf_ratios(runs), zlib_overall(runs);
    for (int run = 0; run < runs; ++run) {
        std::printf("Deflate decoding (%zu-bit build), run %d of %d, zlib level 6 data, at least %zu MiB out per "
                    "decoder and kind, against %s\n", sizeof(void*) * 8, run + 1, runs, target_output / mib, peers);
        std::printf("%-26s %9s %7s %10s %10s %10s %9s %9s\n", "kind", "MiB", "ratio", "ours MB/s", "zlib MB/s",
                    "libdefl.", "ours/zlib", "ours/ldf");
        double time_ours = 0, time_zlib = 0, time_ldf = 0, total_mb = 0;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const kind& k = kinds[i];
            if (k.data.empty())
                continue;
            const bytes& packed = compressed[i];
            const std::size_t n = k.data.size();
            std::vector<std::function<std::size_t()>> decoders = {[&] { return ours(packed); },
                                                                  [&] { return zlib(packed); }};
#ifdef TOLVEX_LIBDEFLATE
            bytes out(k.data.size());
            decoders.push_back([&] { return with_libdeflate(packed, out); });
#endif
            auto speeds = megabytes_per_second(n, decoders);
#ifdef TOLVEX_LIBDEFLATE
            if (out != k.data) {
                std::fprintf(stderr, "deflate_bench: libdeflate disagrees with the source\n");
                return 1;
            }
#else
            speeds.push_back(0);
#endif
            const double a = speeds[0], b = speeds[1], c = speeds[2];
            std::printf("%-26s %9.1f %6.1f%% %10.0f %10.0f %10.0f %9.2f %9.2f\n", k.name, double(n) / mib,
                        100.0 * double(packed.size()) / double(n), a, b, c, a / b, c > 0 ? a / c : 0.0);
            if (c > 0)
                ldf_ratios[run].push_back(a / c);
            const double mb = double(n) / 1e6;
            total_mb += mb;
            time_ours += mb / a;
            time_zlib += mb / b;
            time_ldf += c > 0 ? mb / c : 0;
        }
        const double a = total_mb / time_ours, b = total_mb / time_zlib, c = time_ldf > 0 ? total_mb / time_ldf : 0;
        std::printf("%-26s %9s %7s %10.0f %10.0f %10.0f %9.2f %9.2f\n", "overall (bytes as above)", "", "", a, b, c,
                    a / b, c > 0 ? a / c : 0.0);
        zlib_overall[run].push_back(a / b);
    }

    // The summary: each run's ratios beside their goals, and in how many
    // runs all of them held.
    int held = 0;
    if (wide && ldf_ratios[0].size() == kinds.size()) {
        std::printf("ours/libdeflate per run (goal: text at least %.2f, source at least %.2f, compressed at least "
                    "%.2f, in each of %d runs)\n", ldf_goals[0], ldf_goals[1], ldf_goals[2], runs);
        for (int run = 0; run < runs; ++run) {
            bool all = true;
            std::printf("  run %d:", run + 1);
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                std::printf(" %s %.2f", kinds[i].label, ldf_ratios[run][i]);
                all = all && ldf_ratios[run][i] >= ldf_goals[i];
            }
            std::printf("%s\n", all ? "" : "  (missed)");
            held += all;
        }
        std::printf("ours/libdeflate goals held in %d of %d runs\n", held, runs);
    } else if (!wide) {
        std::printf("ours/zlib overall per run (goal: at least %.1f in each of %d runs):", zlib_goal_32, runs);
        for (int run = 0; run < runs; ++run) {
            std::printf(" %.2f", zlib_overall[run][0]);
            held += zlib_overall[run][0] >= zlib_goal_32;
        }
        std::printf("; held in %d of %d runs\n", held, runs);
    }
    return 0;
}
