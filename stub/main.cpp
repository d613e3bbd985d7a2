// The stub program's entry point. The command line and show state are
// ignored; every run ends with exit code 0.
#include <windows.h>

#include <cstdlib>

#include "stub/app/sequence.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return wendlock::self::run_stub(instance); }

// The runtime's default terminate handler prints the uncaught exception's
// demangled type, which links the whole demangler into the stub. Nothing
// can print in a program without a console: just end.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
