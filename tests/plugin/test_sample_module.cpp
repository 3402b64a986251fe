// The sample plug-in module under the real host: loaded from TOVJS_MODULE_PATH beside the core
// module, it runs its script suite to "N passed, 0 failed", and with --doc-path it writes its
// reference, which must be the committed text byte for byte (its digests were checked with
// sha1sum of the signature texts; the Buffer result names the core module's class, which the
// core module registered in the first pass).
#include <filesystem>

#include <gtest/gtest.h>

#include "host_process.h"

namespace fs = std::filesystem;

TEST(SampleModule, ScriptSuitePassesUnderTheHost) {
    host_test::RunOptions options;
    options.env["TOVJS_MODULE_PATH"] = TOVRA_SAMPLE_MODULE_DIR;
    auto const result = host_test::runScriptSuite(fs::path(TOVRA_SOURCE_DIR) / "tests/plugin/scripts/sample",
                                                  TOVRA_SCRIPT_HARNESS, options);
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

TEST(SampleModule, TheHostWritesItsReference) {
    host_test::TempDir dir;
    host_test::writeFile(dir / "demo" / "setup.json", R"({"main": "main.js"})");
    fs::create_directories(dir / "doc");
    auto const result =
        host_test::run(host_test::builtHost(false),
                       {{"--doc-path", "doc", "demo"}, dir.path(), {{"TOVJS_MODULE_PATH", TOVRA_SAMPLE_MODULE_DIR}}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(host_test::readFile(dir / "doc" / "tovra-sample.rst"),
              host_test::readFile(fs::path(TOVRA_SOURCE_DIR) / "tests/plugin/doc/tovra-sample.rst"));
}
