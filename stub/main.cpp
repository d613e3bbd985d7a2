// The stub program's entry point. The command line and show state are
// ignored; the exit status says how the run ended (sequence.h).
//
// The rest of this file keeps the program small and silent. The runtime's
// default terminate handler prints the uncaught exception's demangled type
// (linking the whole demangler), and its helpers that raise the standard
// library's logic errors link those classes with a second, reference-counted
// string implementation: some 80 KB that a program without a console has no
// use for. Defining them here keeps the runtime's versions out.
#include <windows.h>

#include <new>

#include "stub/app/win32/sequence.h"
#include "ui/system_library.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    return wendlock::self::run_stub(instance);
}

namespace {
// A fault of the program: a failure, for a script as much as for anyone.
[[noreturn]] void end_silently() { ExitProcess(1); }
}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler() { end_silently(); }
}  // namespace __gnu_cxx

namespace std {
// Requests the memory cannot satisfy, whatever their size.
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char*) { throw bad_alloc(); }
// Misuse of the library: a fault of the program, which ends like any other.
void __throw_logic_error(const char*) { end_silently(); }
void __throw_out_of_range_fmt(const char*, ...) { end_silently(); }
void __throw_bad_function_call() { end_silently(); }
}  // namespace std
