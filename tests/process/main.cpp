#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/process/expected.h"

// Listing the cases needs no program under test. Running them on a machine
// that cannot start those programs reports every case as skipped, with the
// reason, under CTest's skip status.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        const std::string reason = expected::why_the_programs_cannot_run();
        if (!reason.empty()) {
            std::printf("[  SKIPPED ] %s\n", reason.c_str());
            return 77;
        }
    }
    return RUN_ALL_TESTS();
}
