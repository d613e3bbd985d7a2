// The ISP encoder; encoder.h says what it does. Sections: matching, codes,
// the bit writer, choosing and writing the stream.
#include "qvx5/algorithm/isp/encoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "foundation/algorithm/worker.h"
#include "foundation/un/exception.h"

namespace algorithm::isp {

namespace {

// ---- Matching ---------------------------------------------------------------------------
//
// A binary tree per hash of a 3-byte prefix: the positions in a bucket,
// newest at the root, each node's left subtree the older suffixes that sort
// below it and its right subtree those above. Searching for a position
// while entering it as the new root walks from the newest candidate to
// older ones and meets, for each length, the nearest position that matches
// that far (the newest of the suffixes sharing a prefix with it is on the
// path), so the finder lists every length at its nearest distance after a
// few dozen nodes where a hash chain needs hundreds. Nodes live in a ring
// of 65536 (more than the window, so a node is cut by distance before its
// slot is reused).

constexpr unsigned hash_bits = 16;
constexpr std::uint32_t ring = 1u << 16;
constexpr std::uint32_t none = 0xFFFFFFFF;

// A token: a literal byte (below 256), or a match as length << 16 |
// distance - 1.
using token = std::uint32_t;
constexpr token match_token(unsigned length, std::uint32_t distance) { return token(length) << 16 | (distance - 1); }
constexpr unsigned token_length(token t) { return t >> 16; }
constexpr std::uint32_t token_distance(token t) { return (t & 0xFFFF) + 1; }
static_assert(longest_match < 65536 && window_size <= 65536);

struct found {
    unsigned length;
    std::uint32_t distance;
};

class matcher {
public:
    matcher(const std::uint8_t* data, std::uint32_t size, std::uint32_t max_distance)
        : data_(data), size_(size), max_distance_(max_distance),
          head_(1u << hash_bits, none), children_(2 * ring, none) {}

    // Enters pos into its tree (every position must be entered, in order)
    // and, with `matches`, stores every match at pos longer than the ones
    // before it: for each length, the nearest distance that reaches it. At
    // most `depth` nodes are looked at; a match of `nice` bytes ends the
    // walk (and is stored at its full length). Returns the number stored.
    unsigned enter(std::uint32_t pos, unsigned depth, unsigned nice, found* matches) {
        if (size_ - pos < shortest_match)
            return 0;
        const std::uint32_t reach = std::min<std::uint32_t>(size_ - pos, longest_match);
        const std::uint32_t limit = std::min<std::uint32_t>(reach, nice);
        const std::uint32_t h = hash(pos);
        std::uint32_t candidate = head_[h];
        head_[h] = pos;
        // Where the next candidate that sorts below (above) pos goes, and
        // how far every candidate on that side is known to match.
        std::uint32_t* below = &children_[2 * (pos & (ring - 1))];
        std::uint32_t* above = below + 1;
        unsigned below_length = 0, above_length = 0;
        unsigned best = shortest_match - 1, count = 0;
        const std::uint8_t* here = data_ + pos;
        for (;;) {
            if (candidate == none || pos - candidate > max_distance_ || depth-- == 0) {
                *below = *above = none;
                return count;
            }
            std::uint32_t* pair = &children_[2 * (candidate & (ring - 1))];
            const std::uint8_t* there = data_ + candidate;
            unsigned length = std::min(below_length, above_length);
            length += common(there + length, here + length, limit - length);
            if (length > best) {
                best = length;
                if (matches != nullptr) {
                    const unsigned full =
                        length < limit ? length : length + common(there + length, here + length, reach - length);
                    matches[count++] = {full, pos - candidate};
                }
            }
            if (length == limit) {
                // Equal as far as the tree looks: pos takes the
                // candidate's place and its subtrees.
                *below = pair[0];
                *above = pair[1];
                return count;
            }
            if (there[length] < here[length]) {
                *below = candidate;
                below = &pair[1];
                below_length = length;
                candidate = *below;
            } else {
                *above = candidate;
                above = &pair[0];
                above_length = length;
                candidate = *above;
            }
        }
    }

private:
    std::uint32_t hash(std::uint32_t pos) const {
        const std::uint32_t v = std::uint32_t(data_[pos]) << 16 | std::uint32_t(data_[pos + 1]) << 8 | data_[pos + 2];
        return (v * 2654435761u) >> (32 - hash_bits);
    }
    static unsigned common(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
        unsigned n = 0;
        while (n + 8 <= limit) {
            std::uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y)
                return n + unsigned(__builtin_ctzll(x ^ y) / 8);
            n += 8;
        }
        while (n < limit && a[n] == b[n])
            ++n;
        return n;
    }

    const std::uint8_t* data_;
    std::uint32_t size_;
    std::uint32_t max_distance_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> children_;  // per ring slot: below, above
};

// ---- Symbols of tokens ----------------------------------------------------------------

struct length_code {
    unsigned symbol;
    unsigned extra_bits;
    unsigned extra;
};
length_code code_of_length(unsigned length) {
    if (length <= 64)
        return {length + first_length_symbol - shortest_match, 0, 0};
    if (length - 65 < 1024)
        return {long_length_symbol, 10, length - 65};
    return {longer_length_symbol, 15, length - 65};
}
struct distance_code {
    unsigned symbol;
    unsigned extra_bits;
    unsigned extra;
};
distance_code code_of_distance(std::uint32_t distance) {
    const unsigned d = distance_symbol(distance);
    if (d == 0)
        return {0, 0, 0};
    return {d, d - 1, (distance - 1) - (1u << (d - 1))};
}

void count_tokens(const std::vector<token>& tokens, symbol_counts& counts) {
    bool after_match = false;
    for (const token t : tokens) {
        auto& table = after_match ? counts.second : counts.first;
        if (t < 256) {
            ++table[t];
            after_match = false;
        } else {
            ++table[code_of_length(token_length(t)).symbol];
            ++counts.distance[code_of_distance(token_distance(t)).symbol];
            after_match = true;
        }
    }
    ++(after_match ? counts.second : counts.first)[end_symbol];
}

// ---- Codes ---------------------------------------------------------------------------
//
// Lengths from Huffman's construction; when a code comes out longer than
// allowed, the counts are flattened (halved, kept above 0) and it is built
// again. Symbols never used get no code (length -1).

using lengths = std::vector<std::int16_t>;

lengths huffman(const std::uint64_t* counts, unsigned n, unsigned limit) {
    std::vector<std::uint64_t> weight(counts, counts + n);
    for (;;) {
        lengths result(n, -1);
        struct item {
            std::uint64_t weight;
            unsigned node;
            bool operator>(const item& o) const { return weight != o.weight ? weight > o.weight : node > o.node; }
        };
        std::priority_queue<item, std::vector<item>, std::greater<item>> queue;
        std::vector<unsigned> parent(2 * n, 0);
        for (unsigned s = 0; s < n; ++s) {
            if (weight[s] != 0)
                queue.push({weight[s], s});
        }
        if (queue.empty())
            return result;
        if (queue.size() == 1) {
            result[queue.top().node] = 1;
            return result;
        }
        unsigned next = n;
        while (queue.size() > 1) {
            const item a = queue.top();
            queue.pop();
            const item b = queue.top();
            queue.pop();
            parent[a.node] = parent[b.node] = next;
            queue.push({a.weight + b.weight, next++});
        }
        const unsigned root = next - 1;
        std::vector<unsigned> depth(2 * n, 0);
        for (unsigned node = root; node-- > n;)
            depth[node] = depth[parent[node]] + 1;
        unsigned longest = 0;
        for (unsigned s = 0; s < n; ++s) {
            if (weight[s] != 0) {
                result[s] = std::int16_t(depth[parent[s]] + 1);
                longest = std::max(longest, unsigned(result[s]));
            }
        }
        if (longest <= limit)
            return result;
        for (std::uint64_t& w : weight) {
            if (w != 0)
                w = (w >> 1) | 1;
        }
    }
}

std::uint64_t data_bits(const std::uint64_t* counts, const lengths& l, unsigned n) {
    std::uint64_t bits = 0;
    for (unsigned s = 0; s < n; ++s) {
        if (counts[s] != 0)
            bits += counts[s] * std::uint64_t(l[s] > 0 ? l[s] : 0);
    }
    return bits;
}

std::uint64_t extra_bits(const symbol_counts& c) {
    std::uint64_t bits = 0;
    for (const auto* table : {&c.first, &c.second})
        bits += (*table)[long_length_symbol] * 10 + (*table)[longer_length_symbol] * 15;
    for (unsigned d = 1; d < max_distance_symbols; ++d)
        bits += c.distance[d] * (d - 1);
    return bits;
}

// Tree nodes the decoder takes for codes longer than its table: one per
// distinct prefix of 12 bits and more.
unsigned tree_nodes(const lengths& l) {
    std::vector<std::uint32_t> codes(l.size());
    canonical_codes(l.data(), unsigned(l.size()), codes.data());
    std::vector<std::uint64_t> prefixes;
    for (std::size_t s = 0; s < l.size(); ++s) {
        for (int bits = int(table_bits); bits < l[s]; ++bits)
            prefixes.push_back(std::uint64_t(bits) << 32 | (codes[s] & ((1ull << bits) - 1)));
        if (l[s] > int(table_bits))
            prefixes.push_back(std::uint64_t(l[s]) << 32 | codes[s]);
    }
    std::sort(prefixes.begin(), prefixes.end());
    return unsigned(std::unique(prefixes.begin(), prefixes.end()) - prefixes.begin());
}
constexpr unsigned node_pool = 1795;

// ---- Sending code lengths with the meta code -------------------------------------------
//
// The cheapest sequence of meta symbols, found backwards: the running
// length before entry i is entry i - 1's, so the cost from i on depends on
// i alone.

struct meta_step {
    unsigned symbol;
    unsigned extra_bits;
    unsigned extra;
    unsigned entries;
};

std::vector<meta_step> plan_lengths(const lengths& l) {
    const unsigned n = unsigned(l.size());
    std::vector<std::uint64_t> cost(n + 1, 0);
    std::vector<meta_step> choice(n);
    for (unsigned i = n; i-- > 0;) {
        const int running = i == 0 ? 0 : l[i - 1];
        const int want = l[i];
        std::uint64_t best = ~std::uint64_t(0);
        auto consider = [&](unsigned symbol, unsigned extra_bits, unsigned extra, unsigned entries) {
            const std::uint64_t c = meta_code[symbol].length + extra_bits + cost[i + entries];
            if (c < best) {
                best = c;
                choice[i] = {symbol, extra_bits, extra, entries};
            }
        };
        if (want >= 1 && want <= 31)
            consider(unsigned(want - 1), 0, 0, 1);
        if (want == -1)
            consider(meta_no_code, 0, 0, 1);
        if (want == running + 1)
            consider(meta_plus_one, 0, 0, 1);
        if (want == running - 1)
            consider(meta_minus_one, 0, 0, 1);
        unsigned run = 0;
        while (i + run < n && run < 74 && l[i + run] == running)
            ++run;
        for (unsigned k = 1; k <= run; ++k) {
            if (k <= 2)
                consider(meta_repeat_short, 1, k - 1, k);
            else if (k <= 10)
                consider(meta_repeat, 3, k - 3, k);
            else
                consider(meta_repeat_long, 6, k - 11, k);
        }
        cost[i] = best;
    }
    std::vector<meta_step> plan;
    for (unsigned i = 0; i < n; i += choice[i].entries)
        plan.push_back(choice[i]);
    return plan;
}

std::uint64_t plan_bits(const std::vector<meta_step>& plan) {
    std::uint64_t bits = 0;
    for (const meta_step& s : plan)
        bits += meta_code[s.symbol].length + s.extra_bits;
    return bits;
}

// ---- Bit writer ---------------------------------------------------------------------------

class bit_writer {
public:
    explicit bit_writer(stream::output& target) : target_(&target) { buffer_.reserve(block + 8); }
    void put(std::uint32_t value, unsigned n) {
        bits_ |= std::uint64_t(value) << count_;
        count_ += n;
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i) {
                buffer_.push_back(std::uint8_t(bits_));
                bits_ >>= 8;
            }
            count_ -= 32;
            if (buffer_.size() >= block)
                drain();
        }
    }
    void finish() {
        while (count_ > 0) {
            buffer_.push_back(std::uint8_t(bits_));
            bits_ >>= 8;
            count_ = count_ > 8 ? count_ - 8 : 0;
        }
        drain();
        target_->flush();
    }

private:
    static constexpr std::size_t block = 65536;
    void drain() {
        if (!buffer_.empty())
            target_->write(buffer_.data(), std::uint32_t(buffer_.size()));
        buffer_.clear();
    }
    stream::output* target_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// ---- Choosing and writing --------------------------------------------------------------

std::vector<std::uint8_t> read_all(stream::input& source) {
    std::vector<std::uint8_t> data;
    std::uint8_t block[65536];
    for (std::uint32_t n; (n = source.read(block, sizeof block)) != 0;)
        data.insert(data.end(), block, block + n);
    return data;
}

// One way to send a parse: a preset, or dynamic codes (separate or shared
// literal/length codes), with its size in bits.
struct plan {
    unsigned preset = 0;
    bool same = false;
    unsigned distance_count = min_distance_symbols;
    lengths first, second, distance;
    std::uint64_t bits = ~std::uint64_t(0);
};

lengths widen(const std::uint8_t* bytes, unsigned n) { return lengths(bytes, bytes + n); }

plan preset_plan(unsigned index, const symbol_counts& c) {
    const preset p = preset_lengths(index);
    plan result;
    result.preset = index;
    result.distance_count = p.distance_count;
    result.first = widen(p.first.data(), literal_symbols);
    result.second = widen(p.second.data(), literal_symbols);
    result.distance = widen(p.distance.data(), p.distance_count);
    result.bits = 8 + data_bits(c.first.data(), result.first, literal_symbols) +
                  data_bits(c.second.data(), result.second, literal_symbols) +
                  data_bits(c.distance.data(), result.distance, p.distance_count) + extra_bits(c);
    return result;
}

plan dynamic_plan(const symbol_counts& c) {
    unsigned distances = min_distance_symbols;
    for (unsigned d = 0; d < max_distance_symbols; ++d) {
        if (c.distance[d] != 0)
            distances = std::max(distances, d + 1);
    }
    // Longer codes decode through the tree, slowly; 15 bits costs next to
    // nothing against the optimum. Fewer when the trees would not fit.
    plan best;
    for (unsigned limit = 15; limit >= table_bits; --limit) {
        const lengths distance = huffman(c.distance.data(), distances, limit);
        const std::uint64_t fixed_bits =
            8 + plan_bits(plan_lengths(distance)) + data_bits(c.distance.data(), distance, distances) + extra_bits(c);
        const lengths first = huffman(c.first.data(), literal_symbols, limit);
        const lengths second = huffman(c.second.data(), literal_symbols, limit);
        std::array<std::uint64_t, literal_symbols> both;
        for (unsigned s = 0; s < literal_symbols; ++s)
            both[s] = c.first[s] + c.second[s];
        const lengths shared = huffman(both.data(), literal_symbols, limit);

        plan separate{0, false, distances, first, second, distance, 0};
        separate.bits = fixed_bits + plan_bits(plan_lengths(first)) + plan_bits(plan_lengths(second)) +
                        data_bits(c.first.data(), first, literal_symbols) +
                        data_bits(c.second.data(), second, literal_symbols);
        plan joint{0, true, distances, shared, shared, distance, 0};
        joint.bits = fixed_bits + plan_bits(plan_lengths(shared)) + data_bits(both.data(), shared, literal_symbols);

        if (tree_nodes(first) + tree_nodes(second) + tree_nodes(distance) <= node_pool && separate.bits < best.bits)
            best = separate;
        if (2 * tree_nodes(shared) + tree_nodes(distance) <= node_pool && joint.bits < best.bits)
            best = joint;
        if (best.bits != ~std::uint64_t(0))
            return best;
    }
    return best;
}

// ---- Cost-based parsing ---------------------------------------------------------------
//
// With codes in hand, every symbol has a price in bits, and the cheapest
// parse under those prices is a shortest path:
// position i is reached after a literal or after a match (the two states
// that pick the literal/length code), from i - 1 by a literal or from
// i - L by a match of length L. For every position the match finder gives
// the nearest match of each longer length; a match may be taken at any
// length up to its own, so all are tried. The path is found per slice of
// the input (its matches clipped at the slice's end) and traced back from
// the slice's cheaper end state. A match of `nice` bytes or more is taken
// whole and the positions it covers are not searched, which keeps long runs
// cheap to parse.

// Prices are in 1/16 bits: the parse between codes is priced by each
// symbol's share (-log2), finer than whole code lengths, and the next
// codes come out smaller.
constexpr std::uint32_t price_scale = 16;

struct prices {
    std::array<std::array<std::uint32_t, literal_symbols>, 2> symbol;  // per state
    std::array<std::uint32_t, max_distance_symbols> distance;          // with its extra bits

    std::uint32_t length(unsigned state, unsigned l) const {
        const length_code c = code_of_length(l);
        return symbol[state][c.symbol] + c.extra_bits * price_scale;
    }
    std::uint32_t distance_of(std::uint32_t d) const { return distance[distance_symbol(d)]; }
};

// A symbol the codes left out is priced as a long code, so that the next
// codes may still take it in.
constexpr std::uint32_t unused_price = 16;

void add_distance_extra_bits(prices& p) {
    for (unsigned d = 1; d < max_distance_symbols; ++d)
        p.distance[d] += (d - 1) * price_scale;
}

// The prices of a plan's codes (a preset's).
prices prices_of(const plan& p) {
    prices result;
    for (unsigned state = 0; state < 2; ++state) {
        const lengths& l = state == 0 ? p.first : p.second;
        for (unsigned s = 0; s < literal_symbols; ++s)
            result.symbol[state][s] = (l[s] > 0 ? std::uint32_t(l[s]) : unused_price) * price_scale;
    }
    for (unsigned d = 0; d < max_distance_symbols; ++d) {
        const bool coded = d < p.distance.size() && p.distance[d] > 0;
        result.distance[d] = (coded ? std::uint32_t(p.distance[d]) : unused_price) * price_scale;
    }
    add_distance_extra_bits(result);
    return result;
}

// The prices of symbols used `counts` times: -log2 of each one's share,
// at least a bit; one unused is priced a little above the rarest.
void share_prices(const std::uint64_t* counts, unsigned n, std::uint32_t* price) {
    std::uint64_t total = 0;
    for (unsigned s = 0; s < n; ++s)
        total += counts[s];
    const double all = std::log2(double(total) + 1);
    for (unsigned s = 0; s < n; ++s) {
        const double bits = counts[s] != 0 ? all - std::log2(double(counts[s])) : std::min(all + 1, double(unused_price));
        price[s] = std::uint32_t(std::max(bits, 1.0) * price_scale + 0.5);
    }
}
prices prices_of(const symbol_counts& c) {
    prices result;
    share_prices(c.first.data(), literal_symbols, result.symbol[0].data());
    share_prices(c.second.data(), literal_symbols, result.symbol[1].data());
    share_prices(c.distance.data(), max_distance_symbols, result.distance.data());
    add_distance_extra_bits(result);
    return result;
}

// Prices before any codes are known: a literal a byte, a match symbol and
// a distance code a few bits each (plus their extra bits).
prices starting_prices() {
    prices result;
    for (auto& state : result.symbol) {
        state.fill(7 * price_scale);
        for (unsigned s = 0; s < first_length_symbol; ++s)
            state[s] = 8 * price_scale;
    }
    result.distance.fill(4 * price_scale);
    add_distance_extra_bits(result);
    return result;
}

// Slices of 128 KiB keep the path's memory small (2 MiB) and lose next to
// nothing at their ends.
constexpr std::uint32_t slice = 1u << 17;

// How hard a level looks: tree nodes per position, the match length taken
// whole without looking further, how many parses of the whole input, and
// whether a match is tried at every length up to its own or at its own
// alone (on the bench's mixed data every length is 3% smaller and takes
// half as long again). Level 9 parses the whole input as one, each parse
// under the codes of the last (its 64 nodes find nearly every match there
// is: 0.05% smaller than 32, as much as 256; the mixed data stops gaining
// after four parses priced by shares, five bound the time on any input).
// The other levels parse chunks on threads (below); from level 5 on they
// are within 0.95 of gzip -9's size on the mixed data.
struct level_settings {
    unsigned depth;
    unsigned nice;
    unsigned parses;
    bool every_length;
};
constexpr unsigned longest_nice = 258;
constexpr level_settings levels[9] = {
    {4, 16, 1, false},  {8, 32, 1, false},  {8, 32, 1, true},   {12, 48, 1, true},  {16, 64, 1, true},
    {24, 96, 1, true},  {32, 128, 2, true}, {48, 192, 2, true}, {64, longest_nice, 5, true},
};
static_assert(levels[8].depth <= 254, "a position's match count is kept in a byte");

// ---- Matches, found once --------------------------------------------------------------
//
// The matches depend on the data alone, so they are found once and every
// parse under new prices reads them again: per position the number found
// (none where a whole match covers it), then each position's matches in
// order, each as the token that takes it at its full length.

struct match_list {
    std::vector<std::uint8_t> count;
    std::vector<token> matches;
    std::vector<std::size_t> slice_first;  // where each slice's matches begin
};

// Finds the matches of [from, to) for a parse in slices from `from`, with
// a finder of its own that first enters the window before `from` (the
// positions a match from there may reach). A match of `nice` bytes is
// taken whole, so the positions it covers (up to its slice's end) are
// entered unsearched.
void find_matches(const std::vector<std::uint8_t>& data, std::uint32_t max_distance, std::uint32_t from,
                  std::uint32_t to, const level_settings& how, match_list& out) {
    matcher m(data.data(), std::uint32_t(data.size()), max_distance);
    for (std::uint32_t pos = from - std::min(from, max_distance); pos < from; ++pos)
        m.enter(pos, how.depth, how.nice, nullptr);
    out.count.assign(to - from, 0);
    out.matches.clear();
    out.slice_first.clear();
    std::vector<found> matches(how.depth + 1);
    for (std::uint32_t start = from; start < to; start += slice) {
        const std::uint32_t end = std::min(to - start, slice) + start;
        out.slice_first.push_back(out.matches.size());
        for (std::uint32_t pos = start, searched_to = start; pos < end; ++pos) {
            if (pos < searched_to) {
                m.enter(pos, how.depth, how.nice, nullptr);
                continue;
            }
            const unsigned count = m.enter(pos, how.depth, how.nice, matches.data());
            out.count[pos - from] = std::uint8_t(count);
            for (unsigned k = 0; k < count; ++k)
                out.matches.push_back(match_token(matches[k].length, matches[k].distance));
            if (count != 0 && matches[count - 1].length >= how.nice)
                searched_to = pos + std::min(matches[count - 1].length, end - pos);
        }
    }
}

// ---- The cheapest parse -------------------------------------------------------------

constexpr std::int32_t unreached = 0x7FFFFFFF;

// Per position and state: the cost so far and how it was reached (the
// token that ends there and the state before it), each in an array of its
// own and all 32 bits wide, so that the loop over a match's lengths runs
// four at a time without branches. A slice's costs stay far below 2^31.
struct path_space {
    std::array<std::vector<std::int32_t>, 2> cost;
    std::array<std::vector<token>, 2> how;
    std::array<std::vector<std::uint32_t>, 2> from;

    // A slice of n bytes ahead, its start reached in `state` at no cost.
    void begin(std::uint32_t n, unsigned state) {
        for (unsigned s = 0; s < 2; ++s) {
            cost[s].resize(slice + 1);
            how[s].resize(slice + 1);
            from[s].resize(slice + 1);
            std::fill(cost[s].begin(), cost[s].begin() + n + 1, unreached);
        }
        cost[state][0] = 0;
    }
    unsigned cheaper_end(std::uint32_t n) const { return cost[1][n] < cost[0][n] ? 1 : 0; }
    // Walks the path back from position i in `state` while i is at least
    // `stop` and above 0, appending its tokens, the last first.
    void walk_back(std::uint32_t& i, unsigned& state, std::uint32_t stop, std::vector<token>& out) const {
        while (i != 0 && i >= stop) {
            const token t = how[state][i];
            out.push_back(t);
            state = from[state][i];
            i -= t < 256 ? 1 : token_length(t);
        }
    }
};

// The arrays' memory, for the hot loop.
struct path_view {
    std::int32_t* cost[2];
    token* how[2];
    std::uint32_t* from[2];
    explicit path_view(path_space& p)
        : cost{p.cost[0].data(), p.cost[1].data()}, how{p.how[0].data(), p.how[1].data()},
          from{p.from[0].data(), p.from[1].data()} {}
};

// What a parse prices, and the price of each length below `nice` per
// state, worked out once.
struct parse_prices {
    const prices& price;
    const level_settings& how;
    std::array<std::array<std::int32_t, longest_nice>, 2> length;
    parse_prices(const prices& p, const level_settings& h) : price(p), how(h) {
        for (unsigned state = 0; state < 2; ++state)
            for (unsigned l = shortest_match; l < how.nice; ++l)
                length[state][l] = std::int32_t(price.length(state, l));
    }
};

// Tries a match of every length from `l` to `top` at distance `distance`
// from position i in `state`, `base` its cost without the length.
[[gnu::noinline]] void try_lengths(std::int32_t* __restrict cost, token* __restrict how,
                                   std::uint32_t* __restrict from, const std::int32_t* __restrict length_price,
                                   unsigned l, unsigned top, std::int32_t base, std::uint32_t distance,
                                   std::uint32_t state) {
    cost += l, how += l, from += l, length_price += l;
    const token first = match_token(l, distance);
    const int count = int(top - l) + 1;  // top < longest_nice: the count is known before the loop
    for (int k = 0; k < count; ++k) {
        const std::int32_t c = base + length_price[k];
        const std::uint32_t better = 0u - std::uint32_t(c < cost[k]);  // all ones or none
        cost[k] = std::min(c, cost[k]);
        how[k] ^= (how[k] ^ (first + (token(k) << 16))) & better;
        from[k] ^= (from[k] ^ state) & better;
    }
}

// The same from both states in one pass over the targets. Each length is
// tried at one distance only, so state 0 then state 1 at each target is
// the order of trying all of state 0's matches before state 1's: state 0
// keeps a tie.
[[gnu::noinline]] void try_lengths_from_both(std::int32_t* __restrict cost, token* __restrict how,
                                             std::uint32_t* __restrict from,
                                             const std::int32_t* __restrict length_price0,
                                             const std::int32_t* __restrict length_price1, unsigned l,
                                             unsigned top, std::int32_t base0, std::int32_t base1,
                                             std::uint32_t distance) {
    cost += l, how += l, from += l, length_price0 += l, length_price1 += l;
    const token first = match_token(l, distance);
    const int count = int(top - l) + 1;
    for (int k = 0; k < count; ++k) {
        const std::int32_t c0 = base0 + length_price0[k], c1 = base1 + length_price1[k];
        const std::uint32_t state = std::uint32_t(c1 < c0);
        const std::int32_t c = std::min(c0, c1);
        const std::uint32_t better = 0u - std::uint32_t(c < cost[k]);
        cost[k] = std::min(c, cost[k]);
        how[k] ^= (how[k] ^ (first + (token(k) << 16))) & better;
        from[k] ^= (from[k] ^ state) & better;
    }
}

// Takes the paths on from position i of a slice of n bytes: by the literal
// `byte` and by the `count` matches at i. Returns the furthest position
// they reach.
inline std::uint32_t relax(const path_view& path, std::uint32_t i, std::uint32_t n, std::uint8_t byte,
                           const token* matches, unsigned count, const parse_prices& p) {
    const std::int32_t here[2] = {path.cost[0][i], path.cost[1][i]};
    for (unsigned state = 0; state < 2; ++state) {
        if (here[state] == unreached)
            continue;
        const std::int32_t c = here[state] + std::int32_t(p.price.symbol[state][byte]);
        if (c < path.cost[0][i + 1]) {
            path.cost[0][i + 1] = c;
            path.how[0][i + 1] = token(byte);
            path.from[0][i + 1] = state;
        }
    }
    if (count == 0)
        return i + 1;
    const std::uint32_t room = n - i;
    const token last = matches[count - 1];
    const std::uint32_t reach = i + std::max<std::uint32_t>(std::min<std::uint32_t>(token_length(last), room), 1);
    std::int32_t* const cost = path.cost[1] + i;
    token* const how = path.how[1] + i;
    std::uint32_t* const from = path.from[1] + i;
    if (token_length(last) >= p.how.nice) {
        const unsigned l = std::min<std::uint32_t>(token_length(last), room);
        if (l < shortest_match)
            return reach;
        for (unsigned state = 0; state < 2; ++state) {
            if (here[state] == unreached)
                continue;
            const std::int32_t c =
                here[state] + std::int32_t(p.price.length(state, l) + p.price.distance_of(token_distance(last)));
            if (c < cost[l]) {
                cost[l] = c;
                how[l] = match_token(l, token_distance(last));
                from[l] = state;
            }
        }
        return reach;
    }
    const bool both = here[0] != unreached && here[1] != unreached;
    const unsigned only = here[0] != unreached ? 0 : 1;
    if (!both && here[only] == unreached)
        return reach;
    unsigned l = shortest_match;
    for (unsigned k = 0; k < count; ++k) {
        const std::uint32_t distance = token_distance(matches[k]);
        const unsigned top = std::min<std::uint32_t>(token_length(matches[k]), room);
        if (!p.how.every_length)
            l = std::max(l, top);
        if (l <= top) {
            const std::int32_t d = std::int32_t(p.price.distance_of(distance));
            if (both)
                try_lengths_from_both(cost, how, from, p.length[0].data(), p.length[1].data(), l, top,
                                      here[0] + d, here[1] + d, distance);
            else
                try_lengths(cost, how, from, p.length[only].data(), l, top, here[only] + d, distance, only);
        }
        l = std::max(l, top + 1);
    }
    return reach;
}

// The cheapest parse of [from, to) under `price`, in slices from `from`,
// the first starting after a literal; its tokens are appended.
void parse_matches(const std::uint8_t* data, std::uint32_t from, std::uint32_t to, const match_list& list,
                   const prices& price, const level_settings& how, path_space& path, std::vector<token>& tokens) {
    const parse_prices p(price, how);
    std::vector<token> reversed;
    const token* next_match = list.matches.data();
    unsigned state = 0;
    for (std::uint32_t start = from; start < to; start += slice) {
        const std::uint32_t n = std::min(to - start, slice);
        const std::uint8_t* const count = list.count.data() + (start - from);
        path.begin(n, state);
        const path_view view(path);
        for (std::uint32_t i = 0; i < n; ++i) {
            relax(view, i, n, data[start + i], next_match, count[i], p);
            next_match += count[i];
        }
        state = path.cheaper_end(n);
        reversed.clear();
        std::uint32_t i = n;
        unsigned walking = state;
        path.walk_back(i, walking, 0, reversed);
        tokens.insert(tokens.end(), reversed.rbegin(), reversed.rend());
    }
}

// ---- Level 9 on every processor ------------------------------------------------------
//
// Level 9 cuts its work into pieces whose results depend on nothing but
// their own input: the threads (the caller's and `threads` - 1 workers)
// each take the next piece until none is left. A piece that fails
// (memory) stops its thread; once all have stopped, the failure of the
// first piece that failed is raised, as one thread would have raised it.
template <class Body>
void share_out(std::uint32_t pieces, unsigned threads, const Body& body) {
    struct seat {
        const Body* body;
        std::atomic<std::uint32_t>* next;
        std::uint32_t pieces;
        unsigned index;
        std::uint32_t failed = none;
        std::exception_ptr failure;
        static void run(void* self) noexcept {
            seat& s = *static_cast<seat*>(self);
            for (std::uint32_t k; (k = s.next->fetch_add(1)) < s.pieces;) {
                try {
                    (*s.body)(k, s.index);
                } catch (...) {
                    s.failed = k;
                    s.failure = std::current_exception();
                    return;
                }
            }
        }
    };
    threads = std::max(1u, std::min(threads, pieces));
    std::atomic<std::uint32_t> next{0};
    std::vector<seat> seats;
    for (unsigned i = 0; i < threads; ++i)
        seats.push_back({&body, &next, pieces, i, none, nullptr});
    {
        // Ends before the seats: a worker's destructor waits for its seat.
        std::vector<std::unique_ptr<algorithm::worker>> workers;
        for (unsigned i = 1; i < threads; ++i) {
            workers.push_back(std::make_unique<algorithm::worker>());
            workers.back()->start(seat::run, &seats[i]);
        }
        seat::run(&seats[0]);
    }
    const seat* first = nullptr;
    for (const seat& s : seats)
        if (s.failure && (first == nullptr || s.failed < first->failed))
            first = &s;
    if (first != nullptr)
        std::rethrow_exception(first->failure);
}

// The matches are found in parts of whole slices, each by a finder of its
// own that first enters the window before its part. That leaves it the
// trees a finder from the start would have there, as far as any search
// reaches: a tree's nodes are ordered by age, newest at the root, so the
// positions before the window hang below those in it, and a search that
// meets one stops there. So every part's matches are the ones a single
// finder would list.
struct match_table {
    std::uint32_t part_slices = 1;
    std::vector<match_list> parts;

    const std::uint8_t* count(std::uint32_t s) const {
        return parts[s / part_slices].count.data() + std::size_t(s % part_slices) * slice;
    }
    const token* matches(std::uint32_t s) const {
        const match_list& part = parts[s / part_slices];
        return part.matches.data() + part.slice_first[s % part_slices];
    }
};

// Eight parts per thread keep the threads busy to the end; a part of 8
// slices or more keeps the window entered first (64000 positions) a small
// share of its work.
constexpr std::uint32_t parts_per_thread = 8;
constexpr std::uint32_t smallest_part = 8;

match_table all_matches(const std::vector<std::uint8_t>& data, std::uint32_t max_distance, unsigned threads) {
    const std::uint32_t size = std::uint32_t(data.size());
    const std::uint32_t slices = std::max(1u, (size + slice - 1) / slice);
    match_table table;
    table.part_slices = threads <= 1 ? slices
                                     : std::max(smallest_part, (slices + parts_per_thread * threads - 1) /
                                                                   (parts_per_thread * threads));
    table.parts.resize((slices + table.part_slices - 1) / table.part_slices);
    const level_settings& how = levels[8];
    share_out(std::uint32_t(table.parts.size()), threads, [&](std::uint32_t k, unsigned) {
        const std::uint32_t from = k * table.part_slices * slice;
        const std::uint32_t to = std::uint32_t(std::min<std::uint64_t>(size, std::uint64_t(from) + std::uint64_t(table.part_slices) * slice));
        find_matches(data, max_distance, from, to, how, table.parts[k]);
    });
    return table;
}

// A slice's parse depends on the slices before it only through the state
// it starts in, so with more than one thread each slice is parsed from
// both states at once, and the slices are joined in order afterwards, each
// on the path of the state the one before it ended in. The two paths
// become one but for a constant cost soon after the start: from a position
// where every cost ahead differs by one constant between them and every
// way ahead agrees, the rest goes the same for both, so the second goes no
// further and shares the first's path from there. (Two paths that never
// meet are each parsed to the end, and come out right as well.)

// Positions before the first look for the paths' meeting. A look may
// compare as far as a long match reaches, so each one that fails waits
// twice as long for the next: the two paths mostly meet by the first look,
// and where they are slow to, this bounds the looks at a few per slice.
constexpr std::uint32_t meeting_interval = 64;

// Whether the two paths ahead of position i, to `ahead`, beyond which
// neither has reached, are one but for a constant cost.
bool paths_met(const path_space& a, const path_space& b, std::uint32_t i, std::uint32_t ahead) {
    bool found_offset = false;
    std::int64_t offset = 0;
    for (unsigned state = 0; state < 2; ++state) {
        for (std::uint32_t p = i; p <= ahead; ++p) {
            const std::int32_t x = a.cost[state][p], y = b.cost[state][p];
            if ((x == unreached) != (y == unreached))
                return false;
            if (x == unreached)
                continue;
            if (a.how[state][p] != b.how[state][p] || a.from[state][p] != b.from[state][p])
                return false;
            if (!found_offset) {
                offset = std::int64_t(y) - x;
                found_offset = true;
            } else if (std::int64_t(y) - x != offset) {
                return false;
            }
        }
    }
    return true;
}

// One slice's parse from either state: the tokens both paths end with and
// those before them on each path, each list last first.
struct slice_parse {
    std::vector<token> shared;
    std::array<std::vector<token>, 2> opening;
    std::array<unsigned, 2> end_state{};
};

// The first slice starts after a literal only.
void parse_slice(const std::uint8_t* data, std::uint32_t n, const std::uint8_t* count, const token* matches,
                 const parse_prices& p, bool first, path_space& a, path_space& b, slice_parse& out) {
    std::uint32_t met = first ? 0 : none;
    a.begin(n, 0);
    if (!first)
        b.begin(n, 1);
    const path_view from_literal(a), from_match(b);
    std::uint32_t ahead = 0, look = meeting_interval, gap = meeting_interval;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (met == none && i == look) {
            if (paths_met(a, b, i, ahead))
                met = i;
            look += gap *= 2;
        }
        const std::uint32_t reach = relax(from_literal, i, n, data[i], matches, count[i], p);
        if (met == none)
            relax(from_match, i, n, data[i], matches, count[i], p);
        ahead = std::max(ahead, reach);
        matches += count[i];
    }
    out.shared.clear();
    out.opening[0].clear();
    out.opening[1].clear();
    out.end_state[0] = a.cheaper_end(n);
    std::uint32_t i = n;
    unsigned state = out.end_state[0];
    if (met != none) {
        out.end_state[1] = out.end_state[0];
        a.walk_back(i, state, met, out.shared);
        std::uint32_t j = i;
        unsigned s = state;
        a.walk_back(j, s, 0, out.opening[0]);
        b.walk_back(i, state, 0, out.opening[1]);
    } else {
        a.walk_back(i, state, 0, out.opening[0]);
        out.end_state[1] = b.cheaper_end(n);
        i = n;
        state = out.end_state[1];
        b.walk_back(i, state, 0, out.opening[1]);
    }
}

// The whole input parsed as one under `price`: level 9's way.
std::vector<token> cheapest_parse(const std::vector<std::uint8_t>& data, const match_table& table,
                                  const prices& price, unsigned threads) {
    const std::uint32_t size = std::uint32_t(data.size());
    std::vector<token> tokens;
    tokens.reserve(data.size() / 4 + 16);
    if (threads <= 1) {
        path_space path;
        parse_matches(data.data(), 0, size, table.parts[0], price, levels[8], path, tokens);
        return tokens;
    }
    const parse_prices p(price, levels[8]);
    const std::uint32_t slices = (size + slice - 1) / slice;
    std::vector<slice_parse> pieces(slices);
    std::vector<std::array<path_space, 2>> spaces(threads);
    share_out(slices, threads, [&](std::uint32_t k, unsigned seat) {
        const std::uint32_t start = k * slice;
        parse_slice(data.data() + start, std::min(size - start, slice), table.count(k), table.matches(k), p, k == 0,
                    spaces[seat][0], spaces[seat][1], pieces[k]);
    });
    unsigned state = 0;
    for (slice_parse& piece : pieces) {
        tokens.insert(tokens.end(), piece.opening[state].rbegin(), piece.opening[state].rend());
        tokens.insert(tokens.end(), piece.shared.rbegin(), piece.shared.rend());
        state = piece.end_state[state];
        piece = slice_parse{};
    }
    return tokens;
}

// ---- Levels 1 to 8: chunks on worker threads --------------------------------------
//
// Below level 9 the input is cut into chunks of 1 MiB, each parsed on its
// own under prices given to it (or the starting prices); its matcher first
// enters the window before the chunk, so matches reach across the cut as in
// one parse. The code set is built from the counts of all chunks' tokens
// afterwards.
// A chunk's parse depends on its bytes and the window before them alone,
// so the stream is the same whatever the number of threads. Chunks go to
// `threads` workers in turn, chunk k to worker k mod threads, whose slot
// holds its result until the tokens before it are kept: at most `threads`
// chunks in memory.

constexpr std::uint32_t chunk_size = 1u << 20;
constexpr std::uint32_t sample_size = 1u << 17;

struct chunk_job {
    const std::vector<std::uint8_t>* data = nullptr;
    std::uint32_t from = 0, to = 0, max_distance = 0;
    level_settings how{};
    const prices* fixed = nullptr;
    std::vector<token> tokens;
    std::exception_ptr failure;
    match_list list;
    path_space path;

    void parse() {
        find_matches(*data, max_distance, from, to, how, list);
        tokens.clear();
        parse_matches(data->data(), from, to, list, fixed != nullptr ? *fixed : starting_prices(), how, path, tokens);
    }
    // A job may not throw: a failure (memory) waits here for the chunk's
    // turn and is raised then, where one thread would have raised it.
    static void run(void* self) noexcept {
        auto& job = *static_cast<chunk_job*>(self);
        try {
            job.parse();
        } catch (...) {
            job.failure = std::current_exception();
        }
    }
};

std::vector<token> parse_in_chunks(const std::vector<std::uint8_t>& data, std::uint32_t max_distance,
                                   const level_settings& how, const prices* fixed, unsigned threads,
                                   std::uint32_t part = chunk_size) {
    const std::uint32_t size = std::uint32_t(data.size());
    const std::uint32_t chunks = (size + chunk_size - 1) / chunk_size;
    threads = std::max(1u, std::min(threads, chunks));
    std::vector<token> tokens;
    tokens.reserve(data.size() / 4 + 16);
    std::vector<chunk_job> slots(threads);
    // After the slots, so they end first: a worker's destructor waits for
    // the job still using its slot.
    std::vector<std::unique_ptr<algorithm::worker>> workers;
    if (threads > 1)
        for (unsigned i = 0; i < threads; ++i)
            workers.push_back(std::make_unique<algorithm::worker>());
    auto keep = [&](std::uint32_t k) {
        chunk_job& job = slots[k % threads];
        if (!workers.empty())
            workers[k % threads]->wait();
        if (job.failure)
            std::rethrow_exception(std::exchange(job.failure, nullptr));
        tokens.insert(tokens.end(), job.tokens.begin(), job.tokens.end());
    };
    for (std::uint32_t k = 0; k < chunks; ++k) {
        if (k >= threads)
            keep(k - threads);
        chunk_job& job = slots[k % threads];
        job.data = &data;
        job.from = k * chunk_size;
        job.to = std::min(size, job.from + part);
        job.max_distance = max_distance;
        job.how = how;
        job.fixed = fixed;
        if (workers.empty())
            chunk_job::run(&job);
        else
            workers[k % threads]->start(chunk_job::run, &job);
    }
    for (std::uint32_t k = chunks - std::min(chunks, threads); k < chunks; ++k)
        keep(k);
    return tokens;
}

std::vector<std::uint32_t> codes_of(const lengths& l) {
    std::vector<std::uint32_t> codes(l.size(), 0);
    canonical_codes(l.data(), unsigned(l.size()), codes.data());
    return codes;
}

void write(const plan& p, const std::vector<token>& tokens, stream::output& target) {
    bit_writer out(target);
    out.put(p.distance_count - min_distance_symbols, 3);
    out.put(p.same ? 1 : 0, 1);
    out.put(p.preset, 4);
    if (p.preset == 0) {
        auto send = [&](const lengths& l) {
            for (const meta_step& s : plan_lengths(l)) {
                out.put(meta_code[s.symbol].bits, meta_code[s.symbol].length);
                if (s.extra_bits != 0)
                    out.put(s.extra, s.extra_bits);
            }
        };
        send(p.first);
        if (!p.same)
            send(p.second);
        send(p.distance);
    }
    const std::vector<std::uint32_t> first = codes_of(p.first), second = codes_of(p.second),
                                     distance = codes_of(p.distance);
    auto emit = [&](const std::vector<std::uint32_t>& codes, const lengths& l, unsigned symbol) {
        const unsigned length = unsigned(l[symbol]);
        out.put(codes[symbol] & std::uint32_t((std::uint64_t(1) << length) - 1), length);
    };
    bool after_match = false;
    for (const token t : tokens) {
        const auto& codes = after_match ? second : first;
        const lengths& l = after_match ? p.second : p.first;
        if (t < 256) {
            emit(codes, l, t);
            after_match = false;
            continue;
        }
        const length_code lc = code_of_length(token_length(t));
        emit(codes, l, lc.symbol);
        if (lc.extra_bits != 0)
            out.put(lc.extra, lc.extra_bits);
        const distance_code dc = code_of_distance(token_distance(t));
        emit(distance, p.distance, dc.symbol);
        if (dc.extra_bits != 0)
            out.put(dc.extra, dc.extra_bits);
        after_match = true;
    }
    emit(after_match ? second : first, after_match ? p.second : p.first, end_symbol);
    out.finish();
}

// Presets are tried for inputs up to this size; beyond it the dynamic
// codes' header is too small a share to lose to them.
constexpr std::size_t preset_trial_limit = 1u << 20;

}  // namespace

std::uint32_t preset_reach(unsigned distance_symbols) { return 1u << (distance_symbols - 1); }

void count_symbols(stream::input& source, std::uint32_t max_distance, symbol_counts& counts) {
    const std::vector<std::uint8_t> data = read_all(source);
    const unsigned threads = algorithm::worker::processors();
    count_tokens(cheapest_parse(data, all_matches(data, max_distance, threads), starting_prices(), threads), counts);
}

void compress(stream::input& source, stream::output& target, int codes, unsigned level, unsigned threads) {
    if (level < fastest_level || level > best_level)
        throw algorithm::exception("invalid level", "algorithm::isp::compress");
    const level_settings& how = levels[level - 1];
    if (threads == 0)
        threads = algorithm::worker::processors();
    const std::vector<std::uint8_t> data = read_all(source);
    plan best;
    std::vector<token> best_tokens;
    auto consider = [&](plan p, std::vector<token>& tokens) {
        if (p.bits < best.bits) {
            best = std::move(p);
            best_tokens = std::move(tokens);
        }
    };
    if ((codes == dynamic_codes || codes == choose_smallest) && level < best_level) {
        // The start of every chunk (an eighth), parsed under the starting
        // prices, gives every chunk's parse the shares of the whole input's
        // symbols; a second parse is priced by the codes of the first.
        symbol_counts counts;
        count_tokens(parse_in_chunks(data, window_size, how, nullptr, threads, sample_size), counts);
        prices shares = prices_of(counts);
        std::vector<token> tokens;
        for (unsigned parses = 1;; ++parses) {
            tokens = parse_in_chunks(data, window_size, how, &shares, threads);
            counts = symbol_counts{};
            count_tokens(tokens, counts);
            if (parses == how.parses)
                break;
            shares = prices_of(dynamic_plan(counts));
        }
        consider(dynamic_plan(counts), tokens);
    } else if (codes == dynamic_codes || codes == choose_smallest) {
        // Each cheapest parse under the last parse's symbol shares gives
        // better codes for the next, until a parse saves less than 1/1000.
        // A last parse priced by the best codes' own lengths, the bits
        // they will really cost, gains about as much as two more.
        const match_table list = all_matches(data, window_size, threads);
        std::vector<token> tokens = cheapest_parse(data, list, starting_prices(), threads);
        for (unsigned parses = 1;; ++parses) {
            symbol_counts counts;
            count_tokens(tokens, counts);
            plan p = dynamic_plan(counts);
            const bool worth_another = p.bits + p.bits / 1000 < best.bits;
            consider(std::move(p), tokens);
            if (!worth_another || parses == how.parses)
                break;
            tokens = cheapest_parse(data, list, prices_of(counts), threads);
        }
        tokens = cheapest_parse(data, list, prices_of(best), threads);
        symbol_counts counts;
        count_tokens(tokens, counts);
        consider(dynamic_plan(counts), tokens);
    }
    if (codes > 0 || (codes == choose_smallest && data.size() <= preset_trial_limit)) {
        // A preset's codes are fixed, so the cheapest parse under its prices
        // is the best it can do.
        for (unsigned index = 1; index <= preset_count; ++index) {
            if (codes > 0 && int(index) != codes)
                continue;
            const std::uint32_t reach = preset_reach(preset_lengths(index).distance_count);
            const prices fixed = prices_of(preset_plan(index, symbol_counts{}));
            std::vector<token> tokens = level < best_level ? parse_in_chunks(data, reach, how, &fixed, threads)
                                                           : cheapest_parse(data, all_matches(data, reach, threads), fixed, threads);
            symbol_counts counts;
            count_tokens(tokens, counts);
            consider(preset_plan(index, counts), tokens);
        }
    }
    write(best, best_tokens, target);
}

}  // namespace algorithm::isp
