// The documentation driver through the release host, with the test modules' documentation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_process.h"

using namespace host_test;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

// Each test gets its own temporary directory: an isolated release host in "bin", a project in
// "game" and an empty "doc" output directory. Tests install module files into "bin" before calling
// document(), and module files there load in name order, so "tovrajs-a.so" comes before
// "tovrajs-b.so".
class Doc : public ::testing::Test {
protected:
    void SetUp() override {
        host = isolatedHost(dir / "bin", false);
        // The project must not run in documentation mode.
        writeProject(dir / "game", "require('tovra-test').print('project ran'); function loop() { return false; }");
        // The output directory has to exist beforehand; FailuresAreFatal shows that a missing one
        // ends the run at the first file it tries to open.
        std::filesystem::create_directories(dir / "doc");
    }

    // Runs the host from the temporary directory with "--doc-path" pointing at dir/doc and "game"
    // as the project; env adds variables for that run only.
    RunResult document(std::map<std::string, std::optional<std::string>> env = {}) {
        return run(host, {{"--doc-path", (dir / "doc").string(), "game"}, dir.path(), env});
    }

    // Builds the exact text a test module's documentation produces: the name, an underline of '='
    // as long as the name, a module directive and one answer() function whose "types:" line lists
    // the registered types. For "tovra-test" the underline is 10 '=' characters.
    static std::string expectedFile(std::string const& name, std::string const& types) {
        return name + "\n" + std::string(name.size(), '=') + "\n\n.. js:module:: " + name +
               "\n\n\n.. js:function:: answer()\n\n   types:" + types + "\n";
    }

    TempDir dir;
    std::filesystem::path host;
};

TEST_F(Doc, EveryModuleIsCollectedBeforeAnyFileIsWritten) {
    installModule("alpha", false, dir / "bin", "tovrajs-a.so");
    installModule("beta", false, dir / "bin", "tovrajs-b.so");
    writeFile(dir / "doc" / "tovra-test.rst", std::string(10000, 'x'));  // replaced, not appended to
    auto const result = document();
    EXPECT_EQ(result.status, 0) << result.err;
    // Generation and saving alternate per module in load order. Both modules are registered before
    // either is generated, so both files carry the same two-entry types list.
    EXPECT_THAT(lines(result.out),
                ElementsAre("Generating docs for module: tovra-test", "Saving docs for module: tovra-test",
                            "Generating docs for module: tovra-other", "Saving docs for module: tovra-other"));
    // The first module's text already knows the type that the second module registered.
    std::string const types = " Alpha(tovra-test) Beta(tovra-other)";
    // Exact equality also proves that the 10000-byte file was truncated before writing.
    EXPECT_EQ(readFile(dir / "doc" / "tovra-test.rst"), expectedFile("tovra-test", types));
    EXPECT_EQ(readFile(dir / "doc" / "tovra-other.rst"), expectedFile("tovra-other", types));
}

TEST_F(Doc, AModuleWithoutDocumentationIsSkipped) {
    installModule("alpha", false, dir / "bin", "tovrajs-a.so");
    installModule("nodoc", false, dir / "bin", "tovrajs-n.so");
    auto const result = document();
    EXPECT_EQ(result.status, 0) << result.err;
    // The "nodoc" module loads but gets neither a generating nor a saving line.
    EXPECT_THAT(lines(result.out),
                ElementsAre("Generating docs for module: tovra-test", "Saving docs for module: tovra-test"));
    EXPECT_EQ(readFile(dir / "doc" / "tovra-test.rst"), expectedFile("tovra-test", " Alpha(tovra-test)"));
    EXPECT_FALSE(std::filesystem::exists(dir / "doc" / "tovra-nodoc.rst"));
}

TEST_F(Doc, NoModulesWriteNothing) {
    auto const result = document();
    EXPECT_EQ(result.status, 0) << result.err;
    // With no module files, nothing is printed to standard output and the doc directory stays
    // empty.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "doc"));
}

TEST_F(Doc, AModuleLoadedTwiceIsDocumentedTwice) {
    installModule("alpha", false, dir / "bin", "tovrajs-a.so");
    // The path "bin/" differs as a string from the executable directory, so that directory is
    // searched a second time and the one file is loaded and documented twice.
    auto const result = document({{"TOVJS_MODULE_PATH", (dir / "bin").string() + "/"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Generating docs for module: tovra-test\nSaving docs for module: tovra-test\n"
              "Generating docs for module: tovra-test\nSaving docs for module: tovra-test\n");
    // The second save rewrites the same file rather than appending, so it holds a single copy of
    // the text.
    EXPECT_EQ(readFile(dir / "doc" / "tovra-test.rst"), expectedFile("tovra-test", " Alpha(tovra-test)"));
}

TEST_F(Doc, FailuresAreFatal) {
    installModule("alpha", false, dir / "bin", "tovrajs-a.so");
    installModule("beta", false, dir / "bin", "tovrajs-b.so");

    // A doc path that does not exist fails when the first module's file is opened, with status 1.
    auto const missingDirectory = run(host, {{"--doc-path", (dir / "none").string(), "game"}, dir.path(), {}});
    EXPECT_EQ(missingDirectory.status, 1);
    EXPECT_THAT(missingDirectory.err,
                EndsWith("Fatal error: Cannot open file: " + (dir / "none" / "tovra-test.rst").string() + "\n"));

    // A write that fails (a full device) is an error, not a silent success; the first module's
    // file is already written.
    std::filesystem::create_symlink("/dev/full", dir / "doc" / "tovra-other.rst");
    auto const fullDevice = document();
    EXPECT_EQ(fullDevice.status, 1);
    EXPECT_THAT(fullDevice.err,
                EndsWith("Fatal error: Cannot write file: " + (dir / "doc" / "tovra-other.rst").string() + "\n"));
    // The failure on the second file leaves the first module's file in place.
    EXPECT_THAT(readFile(dir / "doc" / "tovra-test.rst"), HasSubstr(".. js:module:: tovra-test"));

    // With TOVRA_TEST_DOC_FAIL naming tovra-other, that module's documentation step is expected to
    // fail, and the fatal line names the module.
    auto const throwing = document({{"TOVRA_TEST_DOC_FAIL", "tovra-other"}});
    EXPECT_EQ(throwing.status, 1);
    EXPECT_THAT(throwing.err, EndsWith("Fatal error: documentation failed in tovra-other\n"));
    EXPECT_EQ(throwing.out, "");  // pass 1 failed: nothing generated
}

}  // namespace
