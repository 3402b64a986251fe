// The sample plug-in module under the real host: loaded from TOVJS_MODULE_PATH beside the core
// module, it runs its script suite to "N passed, 0 failed".
#include <gtest/gtest.h>

#include "host_process.h"

TEST(SampleModule, ScriptSuitePassesUnderTheHost) {
    host_test::RunOptions options;
    options.env["TOVJS_MODULE_PATH"] = TOVRA_SAMPLE_MODULE_DIR;
    auto const result = host_test::runScriptSuite(
        std::filesystem::path(TOVRA_SOURCE_DIR) / "tests/plugin/scripts/sample", TOVRA_SCRIPT_HARNESS, options);
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}
