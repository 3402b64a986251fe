// The module's reference as a user gets it: the release host run with --doc-path writes
// tovra-sfx.rst, checked by its figures, by a few blocks byte for byte (digests taken with
// sha1sum) and by a real Sphinx build with warnings as errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>

#include "host_process.h"

namespace {

// The host runs once for the whole suite, and every test reads the same results from the static
// fields below, so the tests depend on that single run.
class SfxDoc : public testing::Test {
protected:
    // Writes an empty project and runs the release host from the temporary directory with
    // --doc-path doc, so that the reference lands in the doc directory created beforehand.
    static void SetUpTestSuite() {
        dir = new host_test::TempDir;
        host_test::writeProject(*dir / "project", "");
        std::filesystem::create_directories(*dir / "doc");
        host_test::RunOptions options;
        options.args = {"--doc-path", "doc", "project"};
        options.cwd = dir->path();
        run = host_test::run(host_test::builtHost(false), options);
        text = host_test::readFile(*dir / "doc/tovra-sfx.rst");
    }
    // The directory is held on the heap so that it lasts across all the tests and is destroyed
    // only here, after the last one.
    static void TearDownTestSuite() { delete dir; }

    // regex_match matches the whole line, not part of it, so a pattern must describe the entire
    // line: an indented doc-hash line counts only because the pattern starts with " *".
    static std::size_t count(std::regex const& pattern) {
        auto const all = host_test::lines(text);
        return std::count_if(all.begin(), all.end(),
                             [&](std::string const& line) { return std::regex_match(line, pattern); });
    }

    // Static inline members let the static SetUpTestSuite fill them and every TEST_F body read
    // them.
    static inline host_test::TempDir* dir = nullptr;
    static inline host_test::RunResult run;
    static inline std::string text;
};

// ASSERT stops this test before the counts are compared against a reference that a failed run did
// not write.
TEST_F(SfxDoc, FiguresOfTheReference) {
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(host_test::lines(text).size(), 162u);
    EXPECT_EQ(count(std::regex(R"( *\.\. doc-hash: [0-9a-f]{40})")), 21u);
    EXPECT_EQ(count(std::regex(R"(\.\. (Buffer|Context|Device|Sample|Source))")), 5u);
}

// Each block is searched for as a substring of the whole text, so its indentation and surrounding
// blank lines are checked, but not where in the file it lies.
TEST_F(SfxDoc, BlocksByteForByte) {
    char const* const blocks[] = {
        // A second constructor: ":noindex:" directly below its directive.
        "\n\n.. Device\n"
        "\n\n.. doc-hash: 76ec5b9ec7b1a2d93f18024f4542e66f4edca4e2\n\n.. js:class:: Device()\n"
        "\n\n.. doc-hash: 5d14eb14588ece7a07a6b343e4d98dcf5a59b4c3\n\n.. js:class:: Device(todoName0)\n"
        "   :noindex:\n\n   :param String todoName0: Todo desc.\n\n\n.. Sample\n",
        // A property of a core class inside a class: the cross-reference six spaces deep.
        "\n\n   .. doc-hash: 3b8db1cc4ae193d455e508571491f2fc730d813c\n\n   .. js:attribute:: data\n\n"
        "      :type: :js:class:`tovra-core.Buffer`\n",
        // The iterable result.
        "\n\n.. doc-hash: 4525faae6446a6280fc8f94204f901324d09a14e\n\n.. js:function:: enumerateDevices()\n\n"
        "   :rtype: :js:class:`Iterable[String]<String>`\n",
        // Two overloads of one function.
        "\n\n.. doc-hash: 21fbb2c009e4214c7744513a728fc62507ab8d57\n\n.. js:function:: makeCurrent()\n\n"
        "   :rtype: Boolean\n"
        "\n\n.. doc-hash: a35224a186dba820fbf0ad5b9e092175f4c2b8f7\n\n.. js:function:: makeCurrent(todoName0)\n"
        "   :noindex:\n\n   :param tovra-sfx.Context todoName0: Todo desc.\n   :rtype: Boolean\n",
    };
    for (char const* block : blocks)
        EXPECT_NE(text.find(block), std::string::npos) << block << "\n---- in ----\n" << text;
}

TEST_F(SfxDoc, SphinxBuildsItWithoutWarnings) {
    auto const src = *dir / "sphinx";
    std::filesystem::create_directories(src);
    std::filesystem::copy_file(*dir / "doc/tovra-sfx.rst", src / "tovra-sfx.rst");
    host_test::writeFile(src / "conf.py", "project = 'tovra-sfx'\n");
    host_test::writeFile(src / "index.rst", "Reference\n=========\n\n.. toctree::\n\n   tovra-sfx\n");
    // -W turns any Sphinx warning into a failing exit status and -q keeps the log to warnings and
    // errors; the redirected log is shown if the build fails.
    std::string const command = "/usr/bin/sphinx-build -q -W -b html '" + src.string() + "' '" +
                                (*dir / "html").string() + "' > '" + (*dir / "sphinx.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << host_test::readFile(*dir / "sphinx.log");
    std::string const html = host_test::readFile(*dir / "html/tovra-sfx.html");
    // These are the anchors Sphinx gives a class, an attribute inside a class, a method and module
    // functions, each named with the module prefix.
    for (char const* id :
         {"id=\"tovra-sfx.Buffer\"", "id=\"tovra-sfx.Sample.data\"", "id=\"tovra-sfx.Source.setBuffer\"",
          "id=\"tovra-sfx.enumerateDevices\"", "id=\"tovra-sfx.makeCurrent\""})
        EXPECT_NE(html.find(id), std::string::npos) << id;
}

}  // namespace
