/*
 * Loads texts from the running module's string table into six rotating static buffers, so recent
 * results stay valid.
 */
#include "stub/app/win32/strings.h"

#include <windows.h>

namespace wendlock::self {

const char* load_string(unsigned id) {
    static char ring[6][256];
    static unsigned next = 0;
    char* buffer = ring[next];
    next = (next + 1) % 6;
    // A missing string gives zero, so the buffer is emptied rather than left with an older text.
    if (LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof ring[0]) <= 0)
        buffer[0] = '\0';
    return buffer;
}

}  // namespace wendlock::self
