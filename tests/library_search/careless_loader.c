/* The library-search tests' control: loads each library named on its command
 * line by its bare name, as a program that leaves the search as it is. Run
 * beside the planted libraries it must take every one, or the trap the
 * tests set for the real programs catches nothing. */
#include <windows.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        LoadLibraryA(argv[i]);
    return 0;
}
