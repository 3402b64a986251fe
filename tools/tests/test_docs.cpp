// The reference command as a user runs it: tools/docs.sh on this build tree (nothing left to build)
// writes every loaded module's reference with the release host and builds the HTML with Sphinx,
// warnings as errors. A page left in the output by a module that is no longer loaded must go.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host_process.h"

namespace fs = std::filesystem;

namespace {

char const* const modules[] = {"tovra-bmfont", "tovra-core", "tovra-pyxel", "tovra-sfx"};

class DocsCommand : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new host_test::TempDir;
        host_test::writeFile(*dir / "out/source/tovra-gone.rst", "tovra-gone\n==========\n");
        host_test::RunOptions options;
        options.args = {(*dir / "out").string()};
        options.cwd = dir->path();
        options.env = {{"TOVRA_SKIP_SETUP", "1"}, {"TOVRA_BUILD_DIR", TOVRA_BUILD_TREE}};
        // Sphinx on a loaded machine may be slow: more time than a host run.
        run = host_test::HostProcess(fs::path(TOVRA_SOURCE_DIR) / "tools/docs.sh", options)
                  .finish(std::chrono::minutes(4));
    }
    static void TearDownTestSuite() { delete dir; }

    static std::string page(std::string const& name) { return host_test::readFile(*dir / "out/html" / name); }

    static inline host_test::TempDir* dir = nullptr;
    static inline host_test::RunResult run;
};

TEST_F(DocsCommand, IndexLinksEveryLoadedModuleOnly) {
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(host_test::lastLine(run.out).find((*dir / "out/html/index.html").string()), std::string::npos) << run.out;
    std::string const index = page("index.html");
    for (std::string module : modules)
        EXPECT_NE(index.find("href=\"" + module + ".html\""), std::string::npos) << module << "\n" << index;
    EXPECT_EQ(index.find("tovra-gone"), std::string::npos) << index;
    EXPECT_FALSE(fs::exists(*dir / "out/source/tovra-gone.rst"));
}

// The sources are the host's own text, byte for byte.
TEST_F(DocsCommand, SourcesAreWhatTheHostWrites) {
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    host_test::writeProject(*dir / "project", "");
    fs::create_directories(*dir / "direct");
    host_test::RunOptions options;
    options.args = {"--doc-path", "direct", "project"};
    options.cwd = dir->path();
    auto const direct = host_test::run(host_test::builtHost(false), options);
    ASSERT_EQ(direct.status, 0) << direct.out << direct.err;
    for (std::string module : modules)
        EXPECT_EQ(host_test::readFile(*dir / "out/source" / (module + ".rst")),
                  host_test::readFile(*dir / "direct" / (module + ".rst")))
            << module;
}

TEST_F(DocsCommand, PagesHoldTheEntries) {
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    struct Entry {
        char const* page;
        char const* id;
    };
    Entry const entries[] = {
        {"tovra-core.html", "tovra-core.KeyPress.Code"}, {"tovra-core.html", "tovra-core.Sprite.transform"},
        {"tovra-core.html", "tovra-core.pollEvent"},     {"tovra-core.html", "tovra-core.fs"},
        {"tovra-sfx.html", "tovra-sfx.Source.play"},     {"tovra-pyxel.html", "tovra-pyxel.Doc.animation"},
        {"tovra-bmfont.html", "tovra-bmfont.load"},
    };
    for (auto const& entry : entries)
        EXPECT_NE(page(entry.page).find("id=\"" + std::string(entry.id) + "\""), std::string::npos)
            << entry.page << ": " << entry.id;
}

}  // namespace
