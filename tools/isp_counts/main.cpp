// isp_counts REACH FILE...: parses each file with the ISP encoder, reaching
// back at most REACH bytes, and prints the summed symbol counts: the first
// literal/length code's 321, the second's 321, the distance code's 17, one
// line each.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/stream/memory_input.h"
#include "qvx5/algorithm/isp/encoder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: isp_counts REACH FILE...\n");
        return 2;
    }
    const auto reach = std::uint32_t(std::strtoul(argv[1], nullptr, 10));
    algorithm::isp::symbol_counts counts;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        stream::memory_input in(stream::block(bytes.data(), bytes.size()));
        algorithm::isp::count_symbols(in, reach, counts);
    }
    for (const auto* line : {counts.first.data(), counts.second.data()}) {
        for (unsigned s = 0; s < algorithm::isp::literal_symbols; ++s)
            std::printf("%s%llu", s ? " " : "", static_cast<unsigned long long>(line[s]));
        std::printf("\n");
    }
    for (unsigned d = 0; d < algorithm::isp::max_distance_symbols; ++d)
        std::printf("%s%llu", d ? " " : "", static_cast<unsigned long long>(counts.distance[d]));
    std::printf("\n");
    return 0;
}
