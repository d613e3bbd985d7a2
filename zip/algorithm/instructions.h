// algorithm::instructions: whether the processor has the AES and SHA
// instructions, checked once at run time (in the 32-bit build too), for the
// AES counter mode and SHA-1's compression. Each has its portable code
// beside it; the tests turn the instructions off to hold the portable code
// to the same known answers on a processor that has them.
#pragma once

namespace algorithm::instructions {

// AES-NI (and SSE2) are there and not turned off.
bool aes();
// The SHA extensions (with SSSE3 and SSE4.1) are there and not turned off.
bool sha();
// For the tests: with `off`, aes() and sha() answer false.
void turn_off(bool off);

}  // namespace algorithm::instructions

#if defined(__i386__) || defined(__x86_64__)
#define TOLVEX_CRYPTO_INSTRUCTIONS 1
#endif
