// The ISP encoder; encoder.h says what it does. Sections: matching, codes,
// the bit writer, choosing and writing the stream.
#include "qvx5/algorithm/isp/encoder.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <vector>

namespace algorithm::isp {

namespace {

// ---- Matching ---------------------------------------------------------------------------
//
// Hash chains over 3-byte prefixes, positions kept in a ring of 65536 (more
// than the window, so a chain is cut by distance before a slot is reused).
// Lazy matching: a match is taken only when the next position does not
// start a longer one. The search effort follows the usual thorough setting:
// long chains, cut short once a good match is in hand.

constexpr unsigned hash_bits = 16;
constexpr std::uint32_t ring = 1u << 16;
constexpr std::uint32_t none = 0xFFFFFFFF;
constexpr unsigned max_chain = 4096;
constexpr unsigned good_match = 32;    // a chain after a match this long is searched a quarter as far
constexpr unsigned nice_match = 258;   // a match this long ends the search
constexpr unsigned max_lazy = 258;     // after a match this long the next position is not tried
constexpr std::uint32_t too_far = 4096;  // a 3-byte match further back costs more than its literals

// A token: a literal byte (below 256), or a match as length << 16 |
// distance - 1.
using token = std::uint32_t;
constexpr token match_token(unsigned length, std::uint32_t distance) { return token(length) << 16 | (distance - 1); }
constexpr unsigned token_length(token t) { return t >> 16; }
constexpr std::uint32_t token_distance(token t) { return (t & 0xFFFF) + 1; }
static_assert(longest_match < 65536 && window_size <= 65536);

class matcher {
public:
    matcher(const std::vector<std::uint8_t>& data, std::uint32_t max_distance)
        : data_(data.data()), size_(std::uint32_t(data.size())), max_distance_(max_distance),
          head_(1u << hash_bits, none), prev_(ring, none) {}

    void insert(std::uint32_t pos) {
        if (size_ - pos < shortest_match)
            return;
        const std::uint32_t h = hash(pos);
        prev_[pos & (ring - 1)] = head_[h];
        head_[h] = pos;
    }

    // The longest match at pos (inserted) longer than `better_than`, or 0.
    unsigned find(std::uint32_t pos, unsigned better_than, std::uint32_t& distance) const {
        const std::uint32_t limit = std::min<std::uint32_t>(size_ - pos, longest_match);
        if (limit < shortest_match || better_than >= limit)
            return 0;
        unsigned chain = better_than >= good_match ? max_chain / 4 : max_chain;
        unsigned best = better_than;
        const std::uint8_t* here = data_ + pos;
        for (std::uint32_t cand = prev_[pos & (ring - 1)]; cand != none && cand < pos && chain-- != 0;
             cand = prev_[cand & (ring - 1)]) {
            if (pos - cand > max_distance_)
                break;
            const std::uint8_t* there = data_ + cand;
            if (there[best] != here[best] || there[0] != here[0] || there[1] != here[1])
                continue;
            const unsigned length = common(there, here, limit);
            if (length > best) {
                best = length;
                distance = pos - cand;
                if (length >= nice_match || length == limit)
                    break;
            }
        }
        return best > better_than ? best : 0;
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
    std::vector<std::uint32_t> prev_;
};

std::vector<token> parse(const std::vector<std::uint8_t>& data, std::uint32_t max_distance) {
    std::vector<token> tokens;
    tokens.reserve(data.size() / 3 + 16);
    matcher m(data, max_distance);
    const std::uint32_t size = std::uint32_t(data.size());
    unsigned prev_length = 0;
    std::uint32_t prev_distance = 0;
    bool pending_literal = false;
    for (std::uint32_t pos = 0; pos < size;) {
        m.insert(pos);
        std::uint32_t distance = 0;
        unsigned length = 0;
        if (prev_length < max_lazy) {
            length = m.find(pos, prev_length < shortest_match - 1 ? shortest_match - 1 : prev_length, distance);
            if (length == shortest_match && distance > too_far)
                length = 0;
        }
        if (prev_length >= shortest_match && length == 0) {
            tokens.push_back(match_token(prev_length, prev_distance));
            const std::uint32_t end = pos - 1 + prev_length;
            for (++pos; pos < end; ++pos)
                m.insert(pos);
            prev_length = 0;
            pending_literal = false;
            continue;
        }
        if (pending_literal)
            tokens.push_back(data[pos - 1]);
        pending_literal = true;
        if (length != 0) {
            prev_length = length;
            prev_distance = distance;
        } else {
            prev_length = 0;
        }
        ++pos;
    }
    if (pending_literal)
        tokens.push_back(data[size - 1]);
    return tokens;
}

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
    count_tokens(parse(data, max_distance), counts);
}

void compress(stream::input& source, stream::output& target, int codes) {
    const std::vector<std::uint8_t> data = read_all(source);
    plan best;
    std::vector<token> best_tokens;
    auto consider = [&](plan p, std::vector<token>& tokens) {
        if (p.bits < best.bits) {
            best = std::move(p);
            best_tokens = std::move(tokens);
        }
    };
    if (codes == dynamic_codes || codes == choose_smallest) {
        std::vector<token> tokens = parse(data, window_size);
        symbol_counts counts;
        count_tokens(tokens, counts);
        consider(dynamic_plan(counts), tokens);
    }
    if (codes > 0 || (codes == choose_smallest && data.size() <= preset_trial_limit)) {
        // Presets that reach equally far share one parse.
        for (const std::uint32_t reach : {1024u, 4096u, 8192u}) {
            std::vector<token> tokens;
            symbol_counts counts;
            for (unsigned index = 1; index <= preset_count; ++index) {
                if ((codes > 0 && int(index) != codes) || preset_reach(preset_lengths(index).distance_count) != reach)
                    continue;
                if (tokens.empty()) {
                    tokens = parse(data, reach);
                    count_tokens(tokens, counts);
                }
                std::vector<token> copy = tokens;
                consider(preset_plan(index, counts), copy);
            }
        }
    }
    write(best, best_tokens, target);
}

}  // namespace algorithm::isp
