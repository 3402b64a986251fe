// Entries of bound methods and module functions, byte for byte: doc-hash line (digests taken
// with sha1sum from the signature texts), directive, ":noindex:" on later overloads, the empty
// line only before a field list, ":param" and ":rtype:" lines, and the indent on every exit.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

#include "doc_fixture.h"
#include "host_process.h"

namespace {

// A type whose name lookup fails on a chosen call, to break an entry half-way.
struct exploding {};
// Counts calls to the exploding name lookup; the count is file-wide, so the failure test resets it
// before use.
int lookupCalls = 0;
// Number of the lookup call that throws. The counter is pre-incremented, so the first call is
// number 1 and 0 never matches; with 2, the first call returns "Exploding" and the second throws.
int failingLookup = 0;

}  // namespace

// An explicit specialization of the builder's member template must sit in a namespace enclosing
// tovjs, hence outside the anonymous namespace; the bool argument is ignored.
template <>
inline std::string tovjs::DukDocBuilder::typeNameImpl<exploding>(bool) const {
    if (++lookupCalls == failingLookup)
        throw std::runtime_error("lookup failed");
    return "Exploding";
}

namespace {

using namespace doc_test;
using tovjs::DukDocBuilder;

// Each test gets a builder with core names registered; entry() reuses it, so names persist across
// calls within one test while the output is cleared each time.
class DocFunction : public ::testing::Test {
protected:
    DocFunction() { registerCoreNames(builder); }

    // The entry of one overload, written alone at `indent`.
    template <typename Self, typename Ret, typename... Args>
    std::string entry(std::string const& name, bool first, std::size_t indent) {
        // Cleared first, so the returned text holds only this overload's entry.
        builder.output.clear();
        builder.indent = indent;
        // Self is the bound object type, or void for a module function; the arguments travel as a
        // tuple, and first decides whether ":noindex:" is added.
        DukDocBuilder::AppendFunction<Self, Ret, std::tuple<Args...>>::run(name, first, builder);
        // Checked on every call: the entry raises the indent for its field lines and must give it
        // back.
        EXPECT_EQ(builder.indent, indent);
        return builder.output;
    }

    DukDocBuilder builder;
};

TEST_F(DocFunction, LaterOverloadOfMatrixProductInClassBody) {
    // A later overload puts ":noindex:" right under the directive, before the empty line that
    // opens the field list; the parameter shows the bare full name while the result is wrapped in
    // a :js:class: role.
    EXPECT_EQ((entry<mat3 const&, vec3, vec3 const&>("mul", false, 3)),
              "\n"
              "\n"
              "   .. doc-hash: 226edd21f2cc8a3624c16c6683eefcdbc74b9c0e\n"
              "\n"
              "   .. js:method:: mul(todoName0)\n"
              "      :noindex:\n"
              "\n"
              "      :param tovra-core.Vec3 todoName0: Todo desc.\n"
              "      :rtype: :js:class:`tovra-core.Vec3`\n");
}

TEST_F(DocFunction, ModuleFunctionAtModuleLevel) {
    // A void Self gives js:function, written at column zero with field lines at three; a void
    // result writes no ":rtype:" line.
    EXPECT_EQ((entry<void, void, std::string_view>("print", true, 0)),
              "\n"
              "\n"
              ".. doc-hash: fd769436766b31b8ab9d17cd1a42f618900771f2\n"
              "\n"
              ".. js:function:: print(todoName0)\n"
              "\n"
              "   :param String todoName0: Todo desc.\n");
    // With no arguments but a result, the field list holds only ":rtype:"; unsigned int reads as
    // Number.
    EXPECT_EQ((entry<void, unsigned int>("ticks", false, 0)),
              "\n"
              "\n"
              ".. doc-hash: 38166720d9284b3c4f9c2814b56445b9f9674fd1\n"
              "\n"
              ".. js:function:: ticks()\n"
              "   :noindex:\n"
              "\n"
              "   :rtype: Number\n");
}

TEST_F(DocFunction, FirstOverloadWithPrimitiveResult) {
    // bool reads as Boolean and std::string_view as String.
    EXPECT_EQ((entry<local_file_system&, bool, std::string_view>("isFile", true, 3)),
              "\n"
              "\n"
              "   .. doc-hash: f315939ddad627d5b0583a9ea25116c28a17313e\n"
              "\n"
              "   .. js:method:: isFile(todoName0)\n"
              "\n"
              "      :param String todoName0: Todo desc.\n"
              "      :rtype: Boolean\n");
    // One instance, another name: only the directive and the hash differ.
    EXPECT_EQ((entry<local_file_system&, bool, std::string_view>("isDirectory", true, 3)),
              "\n"
              "\n"
              "   .. doc-hash: 62244e400d6f9bef61789c8872b5deddb83169c8\n"
              "\n"
              "   .. js:method:: isDirectory(todoName0)\n"
              "\n"
              "      :param String todoName0: Todo desc.\n"
              "      :rtype: Boolean\n");
}

TEST_F(DocFunction, SecondOverloadWithEnumerationArgumentAndClassResult) {
    EXPECT_EQ((entry<local_file_system&, file, std::string_view, file_mode>("openFile", false, 3)),
              "\n"
              "\n"
              "   .. doc-hash: d70a4c5945a5b0d6b19360675f8d1af45f147a08\n"
              "\n"
              "   .. js:method:: openFile(todoName0, todoName1)\n"
              "      :noindex:\n"
              "\n"
              "      :param String todoName0: Todo desc.\n"
              "      :param tovra-core.File.Mode todoName1: Todo desc.\n"
              "      :rtype: :js:class:`tovra-core.File`\n");
}

TEST_F(DocFunction, NoArgumentsNoResultEndsWithTheDirectiveBlock) {
    // With no arguments and no result there is no field list, so no empty line follows the
    // directive and the entry ends there.
    std::string const head =
        "\n"
        "\n"
        "   .. doc-hash: c42adde8030f0421cba10123eb31756a86680e60\n"
        "\n"
        "   .. js:method:: useDefaultFrameBuffer()\n";
    EXPECT_EQ((entry<render_context&, void>("useDefaultFrameBuffer", true, 3)), head);
    // The later overload only adds ":noindex:" under the directive.
    EXPECT_EQ((entry<render_context&, void>("useDefaultFrameBuffer", false, 3)), head + "      :noindex:\n");
}

TEST_F(DocFunction, ResultOnlyArgumentsOnlyAndUnregisteredResult) {
    // A class returned by value is named through the role; with no arguments the field list is
    // just ":rtype:".
    EXPECT_EQ((entry<file&, buffer>("read", true, 3)),
              "\n"
              "\n"
              "   .. doc-hash: 85398e8f222ed3279d66de5ba586bfbc3fe14f8d\n"
              "\n"
              "   .. js:method:: read()\n"
              "\n"
              "      :rtype: :js:class:`tovra-core.Buffer`\n");
    // tov::ptr<image> reads as the pointee's name, and a void result leaves the param line last.
    EXPECT_EQ((entry<font&, void, tov::ptr<image>>("addPage", true, 3)),
              "\n"
              "\n"
              "   .. doc-hash: 42e7d9b7aee9c5ac2232c1bba8cc64ad2c2419d7\n"
              "\n"
              "   .. js:method:: addPage(todoName0)\n"
              "\n"
              "      :param tovra-core.Image todoName0: Todo desc.\n");
    EXPECT_EQ((entry<directory&, std::optional<std::string>>("next", true, 3)),
              "\n"
              "\n"
              "   .. doc-hash: af96329294c53ef66cf9f7306e08cae05cf3e3dd\n"
              "\n"
              "   .. js:method:: next()\n"
              "\n"
              "      :rtype: :js:class:`TodoType`\n");
    // A const int reference result reads as Number; only the tail of the entry is checked.
    std::string constRefResult = entry<vec2 const&, int const&>("x", true, 3);
    EXPECT_TRUE(constRefResult.ends_with("\n      :rtype: Number\n")) << constRefResult;
}

TEST_F(DocFunction, SixArgumentsNumberedInDeclarationOrder) {
    EXPECT_EQ((entry<font&, void, unsigned long const&, unsigned long long const&, rect2 const&, ivec2 const&,
                     ivec2 const&, int>("addChar", true, 3)),
              "\n"
              "\n"
              "   .. doc-hash: fc93af6eb4b3bac3670c0cbd1b30cfffb92b20c3\n"
              "\n"
              "   .. js:method:: addChar(todoName0, todoName1, todoName2, todoName3, todoName4, todoName5)\n"
              "\n"
              "      :param Number todoName0: Todo desc.\n"
              "      :param Number todoName1: Todo desc.\n"
              "      :param tovra-core.Rect2 todoName2: Todo desc.\n"
              "      :param tovra-core.IVec2 todoName3: Todo desc.\n"
              "      :param tovra-core.IVec2 todoName4: Todo desc.\n"
              "      :param Number todoName5: Todo desc.\n");
}

// The class methods of the core module that the matrix, image, render context and sprite sheet
// bindings document: (class method, first flag, parameter type, result, sha1sum of the text).
TEST_F(DocFunction, CoreMethodInstances) {
    // One row per checked overload: the produced text, next to the pieces its expected text is
    // built from.
    struct Row {
        std::string produced;
        char const* name;
        bool first;
        char const* param;  // nullptr: no argument
        char const* rtype;
        char const* digest;
    };
    // Each entry() call runs during array initialization, in listed order, clearing the output
    // first, so each produced string holds only its own entry; the mat3 by vec3 row repeats the
    // digest checked in the first test.
    Row const rows[] = {
        {entry<dmat2 const&, dmat2, dmat2 const&>("mul", true, 3), "mul", true, "tovra-core.DMat2",
         ":js:class:`tovra-core.DMat2`", "96f00b399da1409495155c842a2e0ab8a3823bd0"},
        {entry<dmat2 const&, dvec2, dvec2 const&>("mul", false, 3), "mul", false, "tovra-core.DVec2",
         ":js:class:`tovra-core.DVec2`", "09195395fd1b8da62054a672080fe3cffd251c0f"},
        {entry<dmat2 const&, dmat2, double>("mul", false, 3), "mul", false, "Number", ":js:class:`tovra-core.DMat2`",
         "ad194a931e3859ae512c894c279d4ca937fe7d2d"},
        {entry<dmat3 const&, dmat3, dmat3 const&>("mul", true, 3), "mul", true, "tovra-core.DMat3",
         ":js:class:`tovra-core.DMat3`", "f574913cb396ea1fe2fc05a20c9731f29c0a0270"},
        {entry<dmat3 const&, dvec3, dvec3 const&>("mul", false, 3), "mul", false, "tovra-core.DVec3",
         ":js:class:`tovra-core.DVec3`", "3e326b991229769913990aaf6198282751c6d0a8"},
        {entry<dmat3 const&, dmat3, double>("mul", false, 3), "mul", false, "Number", ":js:class:`tovra-core.DMat3`",
         "e6b6b2a21ea3e3a997328d5ad7b90927ff76000c"},
        {entry<dmat4 const&, dmat4, dmat4 const&>("mul", true, 3), "mul", true, "tovra-core.DMat4",
         ":js:class:`tovra-core.DMat4`", "04c0c62516f577dda08fafdb53d5fc938bcd36ce"},
        {entry<dmat4 const&, dvec4, dvec4 const&>("mul", false, 3), "mul", false, "tovra-core.DVec4",
         ":js:class:`tovra-core.DVec4`", "46c36e29eb19c9347c5b7c4f3f8af99b9326a4fa"},
        {entry<dmat4 const&, dmat4, double>("mul", false, 3), "mul", false, "Number", ":js:class:`tovra-core.DMat4`",
         "f897f47d993a1ee093ffc4cabf211d9cd9b75806"},
        {entry<image const&, vec4, uvec2 const&>("pixel", true, 3), "pixel", true, "tovra-core.UVec2",
         ":js:class:`tovra-core.Vec4`", "781458725f7de1994e77716f6cc1288ee5b8ca24"},
        {entry<mat2 const&, mat2, mat2 const&>("mul", true, 3), "mul", true, "tovra-core.Mat2",
         ":js:class:`tovra-core.Mat2`", "2931e354e7732905d4c0ee5327b5e7c41a05b2d0"},
        {entry<mat2 const&, vec2, vec2 const&>("mul", false, 3), "mul", false, "tovra-core.Vec2",
         ":js:class:`tovra-core.Vec2`", "219b388dc110b5011966604576bc926b9d8eea06"},
        {entry<mat2 const&, mat2, float>("mul", false, 3), "mul", false, "Number", ":js:class:`tovra-core.Mat2`",
         "c168d0ecb90f4b720276f905567818adcb11c0f1"},
        {entry<mat3 const&, mat3, mat3 const&>("mul", true, 3), "mul", true, "tovra-core.Mat3",
         ":js:class:`tovra-core.Mat3`", "a22278c1b6d1a0a0af211020acc6448565c2bef3"},
        {entry<mat3 const&, vec3, vec3 const&>("mul", false, 3), "mul", false, "tovra-core.Vec3",
         ":js:class:`tovra-core.Vec3`", "226edd21f2cc8a3624c16c6683eefcdbc74b9c0e"},
        {entry<mat3 const&, mat3, float>("mul", false, 3), "mul", false, "Number", ":js:class:`tovra-core.Mat3`",
         "3f4229bcbdc88a0a11838cc2f07549a47e5ad832"},
        {entry<mat4 const&, mat4, mat4 const&>("mul", true, 3), "mul", true, "tovra-core.Mat4",
         ":js:class:`tovra-core.Mat4`", "eb0ab5c010472e5aa668e9386423c3e31e90f2b2"},
        {entry<mat4 const&, vec4, vec4 const&>("mul", false, 3), "mul", false, "tovra-core.Vec4",
         ":js:class:`tovra-core.Vec4`", "e413b162a8051765085ce9f292c55edd9f8073a3"},
        {entry<mat4 const&, mat4, float>("mul", false, 3), "mul", false, "Number", ":js:class:`tovra-core.Mat4`",
         "188a5542d4621dad14aaea733ffda72b122a12ed"},
        {entry<render_context const&, tov::ptr<window>>("window", true, 3), "window", true, nullptr,
         ":js:class:`tovra-core.Window`", "6fb9debb8b24c676d127ca79cc807453c91c3545"},
        {entry<sprite_sheet const&, tov::ptr<sprite>, std::string_view>("sprite", true, 3), "sprite", true, "String",
         ":js:class:`tovra-core.Sprite`", "f63d321227948c1e10576327b5b37f8cf53808c9"},
    };
    // Rebuilds the layout the other tests spell out: two empty lines, the hash, an empty line, the
    // directive, then ":noindex:" for later overloads only.
    for (auto const& row : rows) {
        std::string expected = std::string("\n\n   .. doc-hash: ") + row.digest + "\n\n   .. js:method:: " + row.name +
                               (row.param ? "(todoName0)\n" : "()\n");
        if (!row.first)
            expected += "      :noindex:\n";
        // Every row has a result, so each has a field list and the empty line that opens it.
        expected += "\n";
        if (row.param)
            expected += std::string("      :param ") + row.param + " todoName0: Todo desc.\n";
        expected += std::string("      :rtype: ") + row.rtype + "\n";
        EXPECT_EQ(row.produced, expected);
    }
}

TEST_F(DocFunction, EntriesFollowOneAnotherAndIgnoreThePass) {
    // Pass 1 shows that AppendFunction writes whatever the pass is; the earlier "x\n" shows that
    // entries are appended to the existing output.
    builder.pass = 1;
    builder.indent = 3;
    builder.output = "x\n";
    DukDocBuilder::AppendFunction<render_context&, void, std::tuple<>>::run("useDefaultFrameBuffer", true, builder);
    DukDocBuilder::AppendFunction<file&, buffer, std::tuple<>>::run("read", true, builder);
    // 13 lines: "x", then five for the first entry (empty, empty, hash, empty, directive) and
    // seven for the second (two more: empty and rtype), which puts the first directive at index 5
    // and the second hash at 8.
    auto lines = host_test::lines(builder.output);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[5], "   .. js:method:: useDefaultFrameBuffer()");
    // Two empty lines open the next entry: nothing else separates them.
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "   .. doc-hash: 85398e8f222ed3279d66de5ba586bfbc3fe14f8d");
    EXPECT_EQ(builder.indent, 3u);
    // The name-table size is pinned after both entries, so a name recorded while writing would
    // change it.
    EXPECT_EQ(builder.typeNames.size(), 36u);
}

TEST_F(DocFunction, IndentRestoredWhenAnEntryFailsHalfWay) {
    // Reset here because the counter is file-wide and would keep counting from earlier calls.
    lookupCalls = 0;
    failingLookup = 2;  // the signature text looks the type up first, the parameter line second
    builder.indent = 3;
    // The signature lookup for the one exploding parameter succeeds, and the parameter line's
    // lookup throws.
    EXPECT_THROW(
        (DukDocBuilder::AppendFunction<render_context&, void, std::tuple<exploding>>::run("f", false, builder)),
        std::runtime_error);
    // The indent must be given back even when the entry throws partway.
    EXPECT_EQ(builder.indent, 3u);
    // What was written before the failure stays.
    EXPECT_TRUE(builder.output.ends_with("   .. js:method:: f(todoName0)\n      :noindex:\n\n")) << builder.output;
}

}  // namespace
