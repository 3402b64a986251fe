// The bitmap-font module under the real host: its script suite, a project run from another
// working directory, whose font pages are still found in the project directory, and pages that
// lead outside the project or are not files.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_process.h"

namespace fs = std::filesystem;

// A main script that opens a hidden window with its OpenGL context (font pages become textures),
// runs `body` once and stops.
std::string mainWithContext(std::string const& body) {
    return R"(
        var core = require("tovra-core");
        var w = new core.Window("font", new core.IVec2(0, 0), new core.IVec2(8, 8),
                                core.Window.Options.OPENGL | core.Window.Options.HIDDEN);
        var rc = new core.RenderContext(w);
    )" + body +
           "\nfunction loop() { return false; }\n";
}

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
    host_test::writeProject(project, mainWithContext(R"(
        var font = require("tovra-bmfont").load(core.fs.openFile("font.fnt").read());
        core.print("line height " + font.lineHeight);
    )"));
    for (char const* name : {"font.fnt", "font_0.png"})
        fs::copy_file(fs::path(BMFONT_DATA_DIR) / name, project / name);

    host_test::RunOptions options;
    options.args = {project.string()};
    options.cwd = root.path();
    auto const run = host_test::run(host_test::builtHost(false), options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(host_test::lastLine(run.out), "line height 10") << run.err;
}

// A page is what its name resolves to: a link out of the project is refused, and so is anything
// but a regular file, a pipe included (opening it would wait for a writer for ever).
TEST_F(BMFontModule, PagesOutsideTheProjectOrNotFilesAreRefusedAtOnce) {
    host_test::TempDir root;
    fs::path const project = root / "game";
    host_test::writeProject(project, mainWithContext(R"(
        var bmfont = require("tovra-bmfont");
        ["page..png", "inside.png", "up.png", "linked/font_0.png", "sub", "pipe.png"].forEach(function (name) {
            var fnt = "common lineHeight=10 scaleW=16 scaleH=8 pages=1\npage id=0 file=\"" + name + "\"\n";
            try {
                core.print(name + ": line height " + bmfont.load(new core.Buffer(fnt)).lineHeight);
            } catch (e) {
                core.print(name + ": " + e.message);
            }
        });
    )"));
    fs::path const png = fs::path(BMFONT_DATA_DIR) / "font_0.png";
    fs::create_directories(project / "sub");
    fs::create_directories(root / "elsewhere");
    for (fs::path const& copy : {project / "page..png", root / "elsewhere" / "font_0.png", root / "outside.png"})
        fs::copy_file(png, copy);
    fs::create_symlink("page..png", project / "inside.png");
    fs::create_symlink("../outside.png", project / "up.png");
    fs::create_symlink("../elsewhere", project / "linked");
    ASSERT_EQ(mkfifo((project / "pipe.png").c_str(), 0600), 0);

    host_test::RunOptions options;
    options.args = {project.string()};
    auto const run = host_test::run(host_test::builtHost(false), options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(host_test::lines(run.out), (std::vector<std::string>{
                                             "page..png: line height 10",
                                             "inside.png: line height 10",
                                             "up.png: Font page outside the project: up.png.",
                                             "linked/font_0.png: Font page outside the project: linked/font_0.png.",
                                             "sub: Font page sub is not a regular file.",
                                             "pipe.png: Font page pipe.png is not a regular file.",
                                         }))
        << run.err;
}
