// Small helpers shared by the benchmark programs: wall-clock timing, best of
// several runs, a scratch folder in the build tree, and the one-line report
// with the ratio against the peer measured in the same run.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

// Benchmark data lives in the build tree, never in the sources.
inline std::filesystem::path data_dir() {
    std::filesystem::path dir = std::filesystem::path(TOLVEX_BINARY_DIR) / "bench-data";
    std::filesystem::create_directories(dir);
    return dir;
}

template <class F>
double seconds(F&& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of `runs` timings: the least disturbed by the rest of the machine.
template <class F>
double best_of(int runs, F&& run) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        double t = seconds(run);
        best = t < best ? t : best;
    }
    return best;
}

// Prints "<name>: <MiB/s> MiB/s, <peer> <MiB/s> MiB/s, ratio <ours/peer>".
// A ratio above 1 means we are faster than the peer.
inline void report(const char* name, double bytes, double ours, const char* peer, double theirs) {
    const double mib = bytes / 1048576.0;
    std::printf("%s: %.0f MiB/s, %s %.0f MiB/s, ratio %.2f\n", name, mib / ours, peer, mib / theirs,
                theirs / ours);
    std::fflush(stdout);
}

}  // namespace bench
