// The sound module under the real host: its script suite, on OpenAL's null output.
#include <gtest/gtest.h>

#include "host_process.h"

TEST(SfxModule, ScriptSuitePassesUnderTheHost) {
    host_test::RunOptions options;
    options.env["ALSOFT_DRIVERS"] = "null";
    auto const result = host_test::runScriptSuite(SFX_SUITE_DIR, TOVRA_SCRIPT_HARNESS, options);
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}
