// The module's reference as a user gets it: the release host run with --doc-path writes
// tovra-bmfont.rst, which must be the committed text byte for byte (its digests were taken with
// sha1sum of the signature texts): 12 lines, 1 of them doc-hash lines.
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host_process.h"

namespace fs = std::filesystem;

TEST(BMFontModuleDoc, TheHostWritesTheReference) {
    host_test::TempDir dir;
    host_test::writeFile(dir / "demo" / "setup.json", R"({"main": "main.js"})");
    fs::create_directories(dir / "doc");
    auto const result = host_test::run(host_test::builtHost(false), {{"--doc-path", "doc", "demo"}, dir.path(), {}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    std::string const text = host_test::readFile(dir / "doc" / "tovra-bmfont.rst");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    auto const all = host_test::lines(text);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](std::string const& line) { return line.find(".. doc-hash: ") != std::string::npos; }),
              1);
    EXPECT_EQ(text, host_test::readFile(fs::path(TOVRA_SOURCE_DIR) / "modules/bmfont/tests/doc/tovra-bmfont.rst"));
}
