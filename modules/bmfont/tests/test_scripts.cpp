// The bitmap-font module under the real host: its script suite, and a project run from another
// working directory, whose font pages are still found in the project directory.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "host_process.h"

namespace fs = std::filesystem;

class BMFontModule : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";
    }
};

TEST_F(BMFontModule, ScriptSuitePassesUnderTheHost) {
    auto const result = host_test::runScriptSuite(BMFONT_SUITE_DIR, TOVRA_SCRIPT_HARNESS);
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

TEST_F(BMFontModule, PagesAreReadFromTheProjectDirectoryWhateverTheWorkingDirectory) {
    host_test::TempDir root;
    fs::path const project = root / "game";
    host_test::writeProject(project, R"(
        var core = require("tovra-core");
        var w = new core.Window("font", new core.IVec2(0, 0), new core.IVec2(8, 8),
                                core.Window.Options.OPENGL | core.Window.Options.HIDDEN);
        var rc = new core.RenderContext(w);
        var font = require("tovra-bmfont").load(core.fs.openFile("font.fnt").read());
        core.print("line height " + font.lineHeight);
        function loop() { return false; }
    )");
    for (char const* name : {"font.fnt", "font_0.png"})
        fs::copy_file(fs::path(BMFONT_DATA_DIR) / name, project / name);

    host_test::RunOptions options;
    options.args = {project.string()};
    options.cwd = root.path();
    auto const run = host_test::run(host_test::builtHost(false), options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(host_test::lastLine(run.out), "line height 10") << run.err;
}
