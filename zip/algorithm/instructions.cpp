/*
 * Probes the processor once, during static initialization, for the AES and SHA instructions and
 * keeps the result; aes() and sha() report it unless turn_off switched both off.
 */
#include "zip/algorithm/instructions.h"

#ifdef TOLVEX_CRYPTO_INSTRUCTIONS
#include <cpuid.h>
#endif

namespace algorithm::instructions {

namespace {

struct found {
    bool aes = false;
    bool sha = false;
};

found detect() {
    found f;
#ifdef TOLVEX_CRYPTO_INSTRUCTIONS
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return f;
    const bool sse2 = (d & bit_SSE2) != 0;
    f.aes = sse2 && (c & bit_AES) != 0;
    // SHA counts only with SSE2, SSSE3 and SSE4.1 present, and leaf 7 is queried only then.
    const bool ssse3_sse41 = sse2 && (c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0;
    if (ssse3_sse41 && __get_cpuid_count(7, 0, &a, &b, &c, &d))
        f.sha = (b & bit_SHA) != 0;
#endif
    return f;
}

const found present = detect();
bool turned_off = false;

}  // namespace

bool aes() { return present.aes && !turned_off; }
bool sha() { return present.sha && !turned_off; }
void turn_off(bool off) { turned_off = off; }

}  // namespace algorithm::instructions
