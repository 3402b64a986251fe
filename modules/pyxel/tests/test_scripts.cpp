// The Pyxel module under the real host: its script suite, in a window.
#include <cstdlib>

#include <gtest/gtest.h>

#include "host_process.h"

TEST(PyxelModule, ScriptSuitePassesUnderTheHost) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";
    auto const result = host_test::runScriptSuite(PYXEL_SUITE_DIR, TOVRA_SCRIPT_HARNESS);
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}
