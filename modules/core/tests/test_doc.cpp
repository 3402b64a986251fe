// The core module's reference as a user gets it: the release host run with --doc-path writes
// tovra-core.rst, which is checked by its figures (entries of every kind, fields, lines), byte for
// byte against goldens of a few blocks (tests/doc/*.rst, digests taken with sha1sum), and by a real
// Sphinx build with warnings as errors. The collecting pass is checked in-process on the module's
// own documentation entry.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "core/event.h"
#include "core/file.h"
#include "core/shader.h"
#include "core/uniform_set.h"
#include "host_process.h"
#include "tovjs/duk_doc_builder.h"
#include "tovjs/module_info.h"

extern "C" tovjs::ModuleInfo const* tovjs_module_info();

namespace fs = std::filesystem;
using namespace host_test;

namespace {

// One host run for the whole suite: its documentation directory and the text it wrote.
class CoreDoc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>();
        writeFile(*dir / "demo" / "setup.json", R"({"main": "main.js"})");
        fs::create_directories(*dir / "doc");
        result = run(builtHost(false), {{"--doc-path", "doc", "demo"}, dir->path(), {}});
        text = readFile(*dir / "doc" / "tovra-core.rst");
    }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override { ASSERT_EQ(result.status, 0) << result.out << result.err; }

    static inline std::unique_ptr<TempDir> dir;
    static inline RunResult result;
    static inline std::string text;
};

// The entry kind of each doc-hash line, from the directive that follows it.
std::map<std::string, int> entriesByKind(std::vector<std::string> const& all, std::set<std::string>& hashes) {
    std::map<std::string, int> kinds;
    for (std::size_t i = 0; i + 4 < all.size(); ++i) {
        auto const at = all[i].find(".. doc-hash: ");
        if (at == std::string::npos)
            continue;
        hashes.insert(all[i].substr(at + 13));
        std::string const& directive = all[i + 2];
        if (directive.find(".. js:class:: ") != std::string::npos)
            ++kinds["ctor"];
        else if (directive.find(".. js:method:: ") != std::string::npos)
            ++kinds["method"];
        else if (directive.find(".. js:function:: ") != std::string::npos)
            ++kinds["function"];
        else if (directive.find(".. js:data:: ") != std::string::npos)
            ++kinds["object"];
        else if (directive.find(".. js:attribute:: ") != std::string::npos)
            ++kinds[all[i + 4].ends_with(":type: Object") ? "enum" : "property"];
        else
            ++kinds["unknown: " + directive];
    }
    return kinds;
}

TEST_F(CoreDoc, Figures) {
    auto const all = lines(text);
    EXPECT_EQ(all.size(), 5721u);
    EXPECT_TRUE(text.starts_with("tovra-core\n==========\n\n.. js:module:: tovra-core\n\n\n.. Buffer\n"));

    std::set<std::string> hashes;
    auto const kinds = entriesByKind(all, hashes);
    std::map<std::string, int> const expected{{"ctor", 198}, {"method", 279},  {"property", 139},
                                              {"enum", 16},  {"function", 38}, {"object", 1}};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(hashes.size(), 671u) << "doc-hash lines are not all distinct";

    auto count = [&](std::string const& pattern) {
        std::regex const re(pattern);
        return std::count_if(all.begin(), all.end(), [&](std::string const& l) { return std::regex_search(l, re); });
    };
    EXPECT_EQ(count("^ *:param "), 559);
    EXPECT_EQ(count("^ *:rtype: "), 275);
    EXPECT_EQ(count("^ *:noindex:$"), 403);
    EXPECT_EQ(count("^ *:type: "), 156);

    std::vector<std::string> comments;
    for (auto const& l : all)
        if (std::regex_match(l, std::regex(R"(\.\. [A-Z][A-Za-z0-9]*)")))
            comments.push_back(l);
    ASSERT_EQ(comments.size(), 55u);
    EXPECT_EQ(comments.front(), ".. Buffer");
    EXPECT_EQ(comments.back(), ".. Window");
    EXPECT_TRUE(text.ends_with("\n.. js:data:: fs\n\n   :type: :js:class:`tovra-core.LocalFileSystem`\n"));
    // Every class gives its indent back: nothing after the last class stands indented at the top.
    EXPECT_EQ(text.find("\n   .. js:function:: "), std::string::npos);
    // Added after the walk, so not documented.
    EXPECT_EQ(text.find("finalize"), std::string::npos);
    EXPECT_EQ(text.find("clone"), std::string::npos);
}

// Each golden is a whole block: it must stand in the text directly followed by the next block.
TEST_F(CoreDoc, GoldenBlocks) {
    struct Golden {
        char const* file;
        char const* follower;
    };
    Golden const goldens[] = {
        {"mouse_wheel.rst", "\n\n.. Program\n"},
        {"mouse_button.rst", "\n\n.. MouseMove\n"},
        {"max.rst", "\n\n.. doc-hash: 91a495cdbdc2c8b99c72d138c17ca3b8f3f55fb5\n"},      // first entry of min
        {"mat2.rst", "\n\n   .. doc-hash: 2931e354e7732905d4c0ee5327b5e7c41a05b2d0\n"},  // Mat2.mul
        {"vec2.rst", "\n\n.. Vec3\n"},
        {"quit_event.rst", "\n\n.. Rect2\n"},
        {"sprite.rst", "\n\n   .. doc-hash: 45ebf2bbe7f39c7285d29099e40cb2182bc570b8\n"},  // Sprite.texture
        {"directory.rst", "\n\n.. DMat2\n"},
        {"ivec2.rst", "\n\n.. IVec3\n"},
        {"uvec3.rst", "\n\n.. UVec4\n"},
        // inverse (Mat2 to Mat4), then the three image loaders; print follows.
        {"inverse.rst", "\n\n.. doc-hash: fd769436766b31b8ab9d17cd1a42f618900771f2\n"},
        // ortho, perspective, pollEvent, both rotate and scale; ticks follows.
        {"ortho.rst", "\n\n.. doc-hash: 38166720d9284b3c4f9c2814b56445b9f9674fd1\n"},
    };
    for (auto const& golden : goldens) {
        std::string const expected = readFile(fs::path(TOVRA_SOURCE_DIR) / "modules/core/tests/doc" / golden.file);
        ASSERT_FALSE(expected.empty()) << golden.file;
        auto const head = expected.substr(0, expected.find('\n', 2));
        auto const start = text.find(head);
        auto const end = text.find(golden.follower, start);
        EXPECT_EQ(start == std::string::npos ? "" : text.substr(start, end - start), expected) << golden.file;
    }
}

TEST_F(CoreDoc, SphinxBuildsWithoutWarningAndIndexesEveryKind) {
    fs::path const sphinx = "/usr/bin/sphinx-build";
    ASSERT_TRUE(fs::exists(sphinx)) << "Sphinx is missing: install python3-sphinx (tools/setup.sh)";
    fs::path const source = *dir / "sphinx";
    writeFile(source / "tovra-core.rst", text);
    writeFile(source / "conf.py", "project = 'tovrajs'\nmaster_doc = 'index'\n");
    writeFile(source / "index.rst", "Reference\n=========\n\n.. toctree::\n\n   tovra-core\n");

    // Warnings are errors; without -n, unresolved type names such as "Number" are no warnings.
    // A shared machine may be slow: the build gets more time than a host run.
    auto const build =
        HostProcess(sphinx, {{"-W", "-q", "-b", "html", source.string(), (*dir / "html").string()}, dir->path(), {}})
            .finish(std::chrono::minutes(4));
    ASSERT_EQ(build.status, 0) << build.out << build.err;
    EXPECT_EQ(build.out + build.err, "");

    std::string const html = readFile(*dir / "html" / "tovra-core.html");
    for (char const* id :
         {"tovra-core.Buffer", "tovra-core.Buffer.pushFloat", "tovra-core.Sprite.texture",
          "tovra-core.BufferObject.Usage", "tovra-core.Directory", "tovra-core.Directory.next", "tovra-core.File.read",
          "tovra-core.File.write", "tovra-core.File.Mode", "tovra-core.max", "tovra-core.fs"})
        EXPECT_NE(html.find("id=\"" + std::string(id) + "\""), std::string::npos) << id;
}

// The collecting pass on a fresh builder, in-process through the module record.
TEST(CoreDocPasses, CollectingPassRecordsNamesOnly) {
    tovjs::DukDocBuilder builder;
    builder.moduleName = "tovra-core";
    tovjs_module_info()->generateDoc(builder);
    EXPECT_EQ(builder.typeNames.size(), 71u);
    EXPECT_EQ(builder.output, "");
    EXPECT_EQ(builder.indent, 0u);
    auto name = [&](std::type_info const& type) { return builder.typeNames.at(std::type_index(type)).fullName(); };
    EXPECT_EQ(name(typeid(tov::shader::type)), "tovra-core.Shader.Type");
    EXPECT_EQ(name(typeid(tov::uniform_value)), "tovra-core.Uniform");
    EXPECT_EQ(name(typeid(tov::file_mode)), "tovra-core.File.Mode");
    EXPECT_EQ(name(typeid(tov::event)), "tovra-core.Event");

    // Any other pass records and writes nothing.
    tovjs::DukDocBuilder other;
    other.pass = 3;
    tovjs_module_info()->generateDoc(other);
    EXPECT_TRUE(other.typeNames.empty());
    EXPECT_EQ(other.output, "");
    EXPECT_EQ(other.indent, 0u);
}

}  // namespace
