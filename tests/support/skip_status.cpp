// Compiled into every test program (tolvex_test): a run in which a case
// skipped itself (GTEST_SKIP) and nothing failed ends with skip_status, which
// ctest reports as "Skipped" rather than "Passed" (SKIP_RETURN_CODE), and
// which tools/test.sh refuses. An exit status rather than a pattern in the
// output: ctest takes a matching skip pattern over a failing status, so a
// case that failed beside the skipped one would vanish into "Skipped".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int skip_status = TOLVEX_SKIP_STATUS;

class skip_reporter : public testing::EmptyTestEventListener {
    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        if (unit.skipped_test_count() == 0 || !unit.Passed())
            return;
        std::printf("%d case(s) skipped: the test did not run in full\n", unit.skipped_test_count());
        std::fflush(stdout);
        // exit, not _Exit: the leak check at exit still runs and, on a leak,
        // replaces this status with its own.
        std::exit(skip_status);
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new skip_reporter);
    return true;
}();

}  // namespace
