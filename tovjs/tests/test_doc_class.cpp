// Class headers, constructor, property and module-object entries, byte for byte (digests taken
// with sha1sum from the signature texts), and the indent they leave on every exit.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "doc_fixture.h"
#include "host_process.h"
#include "tovjs/constructor.h"

namespace {

// Test-local types that the fixture registers beside the core names. shader::type becomes
// "Shader.Type".
struct shader {
    enum class type { vertex, fragment };
};
struct quit_event {};

// A type whose name lookup fails from its second call on: the signature text is built, then the
// parameter line breaks the entry half-way.
struct exploding {};
// Counts every call of the specialised lookup. Only
// ConstructorEntryRestoresIndentWhenALookupThrows uses exploding, so it reads 2 after that test's
// two lookups.
int lookupCalls = 0;

}  // namespace

// Specialising the builder's private lookup for exploding replaces the name it would find. The
// first call, which builds the signature text, returns "Exploding"; the second call, for the
// :param line, throws.
template <>
inline std::string tovjs::DukDocBuilder::typeNameImpl<exploding>(bool) const {
    if (++lookupCalls > 1)
        throw std::runtime_error("lookup failed");
    return "Exploding";
}

namespace {

using namespace doc_test;
using tovjs::Constructor;
using tovjs::DukDocBuilder;

// Each test gets a fresh builder holding the core names plus the three local ones, at indent 0
// with empty output.
class DocClass : public ::testing::Test {
protected:
    DocClass() {
        registerCoreNames(builder);
        docRecordName<shader>(builder, "Shader");
        docRecordName<shader::type>(builder, "Shader.Type");
        docRecordName<quit_event>(builder, "QuitEvent");
    }

    DukDocBuilder builder;
};

// appendCtors writes one comment line naming the class, then one entry per constructor tag. Only
// the first entry is indexed; later ones carry :noindex:. The two entries' hashes differ because
// their parameter types differ.
TEST_F(DocClass, HeaderWithTwoConstructorsSecondWithNoIndex) {
    builder.appendCtors<shader, Constructor<shader::type, std::string_view>,
                        Constructor<shader::type, tov::ptr<buffer> const&>>("Shader");
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              ".. Shader\n"
              "\n"
              "\n"
              ".. doc-hash: 482f92c427e5851a27b44b897bc5e470389594e5\n"
              "\n"
              ".. js:class:: Shader(todoName0, todoName1)\n"
              "\n"
              "   :param tovra-core.Shader.Type todoName0: Todo desc.\n"
              "   :param String todoName1: Todo desc.\n"
              "\n"
              "\n"
              ".. doc-hash: a96ebfa412dc3f5cc71233f353ee9250c6162695\n"
              "\n"
              ".. js:class:: Shader(todoName0, todoName1)\n"
              "   :noindex:\n"
              "\n"
              "   :param tovra-core.Shader.Type todoName0: Todo desc.\n"
              "   :param tovra-core.Buffer todoName1: Todo desc.\n");
    // The class block leaves indent where it found it, even though its param lines are written
    // three spaces deeper.
    EXPECT_EQ(builder.indent, 0u);
}

// The argument-free constructor comes first. Its entry ends at the directive line, with no blank
// line and no params.
TEST_F(DocClass, MatrixHeaderStartsWithArgumentFreeConstructor) {
    builder.appendCtors<mat2, Constructor<>, Constructor<float>, Constructor<mat2 const&>, Constructor<dmat2 const&>>(
        "Mat2");
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              ".. Mat2\n"
              "\n"
              "\n"
              ".. doc-hash: 5a8dfca298afa9fb3779ecc8e2c208a9de07a499\n"
              "\n"
              ".. js:class:: Mat2()\n"
              "\n"
              "\n"
              ".. doc-hash: 1fe73fcc6e1844cea8a658133b98a006be29e699\n"
              "\n"
              ".. js:class:: Mat2(todoName0)\n"
              "   :noindex:\n"
              "\n"
              "   :param Number todoName0: Todo desc.\n"
              "\n"
              "\n"
              ".. doc-hash: 135b0f52aa29e17e121c5998a7f2d1f759607d84\n"
              "\n"
              ".. js:class:: Mat2(todoName0)\n"
              "   :noindex:\n"
              "\n"
              "   :param tovra-core.Mat2 todoName0: Todo desc.\n"
              "\n"
              "\n"
              ".. doc-hash: 5fd053d73ff936b7ac7684b7284521872a6f7fe8\n"
              "\n"
              ".. js:class:: Mat2(todoName0)\n"
              "   :noindex:\n"
              "\n"
              "   :param tovra-core.DMat2 todoName0: Todo desc.\n");
    // The count pins the whole output: the comment line plus four entries.
    EXPECT_EQ(host_test::lines(builder.output).size(), 32u);
    EXPECT_EQ(builder.indent, 0u);
}

// Without a class directive the comment line would swallow the members indented under it.
TEST_F(DocClass, ClassWithoutConstructorsGetsBareClassDirective) {
    // With no constructor tags, only the comment line and a bare directive without parentheses are
    // written. Neither carries a doc-hash, and both are at the current indent.
    builder.indent = 3;
    builder.appendCtors<directory>("Directory");
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              "   .. Directory\n"
              "   .. js:class:: Directory\n");
    EXPECT_EQ(builder.indent, 3u);
}

// AppendCtor writes a single entry. Its bool picks indexing, and :noindex: goes three spaces
// deeper than the directive.
TEST_F(DocClass, ArgumentFreeConstructorEntry) {
    std::string const entry =
        "\n"
        "\n"
        "   .. doc-hash: b7f2de2adb96569b64aef3517eed4e5df32a0b77\n"
        "\n"
        "   .. js:class:: QuitEvent()\n";
    builder.indent = 3;
    DukDocBuilder::AppendCtor<quit_event, Constructor<>>::run("QuitEvent", true, builder);
    EXPECT_EQ(builder.output, entry);
    // A later overload keeps its repeated description out of the index, as a method does.
    builder.output.clear();
    // Same signature, so same hash; only the :noindex: line is added.
    DukDocBuilder::AppendCtor<quit_event, Constructor<>>::run("QuitEvent", false, builder);
    EXPECT_EQ(builder.output, entry + "      :noindex:\n");
    EXPECT_EQ(builder.indent, 3u);

    // A builder with no moduleName and no names hashes a different text than the fixture's, so the
    // hashed signature depends on what the builder has recorded.
    DukDocBuilder unregistered;
    DukDocBuilder::AppendCtor<quit_event, Constructor<>>::run("QuitEvent", true, unregistered);
    EXPECT_EQ(unregistered.output,
              "\n"
              "\n"
              ".. doc-hash: f59dec737c6cc7b149b17c8430c3a49f326e9f49\n"
              "\n"
              ".. js:class:: QuitEvent()\n");
}

// float is looked up first and its param line is written. Then exploding's second lookup throws,
// so the partial entry stays in output while indent still returns to 3.
TEST_F(DocClass, ConstructorEntryRestoresIndentWhenALookupThrows) {
    builder.indent = 3;
    EXPECT_THROW((DukDocBuilder::AppendCtor<sprite, Constructor<float, exploding>>::run("Sprite", false, builder)),
                 std::runtime_error);
    // Two lookups: one for the signature text, one for the :param line.
    EXPECT_EQ(lookupCalls, 2);
    // The partial entry ends at the float parameter, written with the six-space param indent.
    EXPECT_TRUE(builder.output.ends_with("      :param Number todoName0: Todo desc.\n")) << builder.output;
    EXPECT_EQ(builder.indent, 3u);
}

TEST_F(DocClass, PropertyEntries) {
    struct Row {
        std::string produced;
        std::string expected;
    };
    // Clears output and sets indent for each row, then checks that appendProperty restores indent.
    // Called with explicit template arguments through operator().
    auto property = [this]<typename C, typename T>(std::string const& name, std::size_t indent) {
        builder.output.clear();
        builder.indent = indent;
        builder.appendProperty<C, T>(name);
        EXPECT_EQ(builder.indent, indent);
        return builder.output;
    };
    DukDocBuilder unregistered;
    unregistered.indent = 3;
    unregistered.appendProperty<sprite, texture>("texture");

    // The first two rows share a hash: a handle member produces the same signature text as the
    // class it holds.
    Row const rows[] = {
        {property.operator()<sprite, texture>("texture", 3),
         "\n\n   .. doc-hash: 45ebf2bbe7f39c7285d29099e40cb2182bc570b8\n\n   .. js:attribute:: texture\n\n"
         "      :type: :js:class:`tovra-core.Texture`\n"},
        // A handle is documented as the type it holds.
        {property.operator()<sprite, tov::ptr<texture>>("texture", 3),
         "\n\n   .. doc-hash: 45ebf2bbe7f39c7285d29099e40cb2182bc570b8\n\n   .. js:attribute:: texture\n\n"
         "      :type: :js:class:`tovra-core.Texture`\n"},
        {property.operator()<vec2, float>("x", 3),
         "\n\n   .. doc-hash: a2051e62e639d9022f0e6f4a5bc73bac0f811819\n\n   .. js:attribute:: x\n\n"
         "      :type: Number\n"},
        {property.operator()<window, std::string>("title", 0),
         "\n\n.. doc-hash: db472c4bc0008083009f15a80300254081ab86da\n\n.. js:attribute:: title\n\n"
         "   :type: String\n"},
        {unregistered.output,
         "\n\n   .. doc-hash: 7dcd6dd52e81dcab74254680ed4774578f4600df\n\n   .. js:attribute:: texture\n\n"
         "      :type: :js:class:`TodoType`\n"},
    };
    // Rows are compared only after all are built; each row's text was copied out before the next
    // one cleared output.
    for (auto const& row : rows)
        EXPECT_EQ(row.produced, row.expected);
}

// A module-level object is documented as js:data, with its class as the :type line indented three
// spaces.
TEST_F(DocClass, ObjectEntry) {
    builder.appendObject<local_file_system>("fs");
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              ".. doc-hash: 3116ac2104bc98ce3fceb11d964d3c213e6250de\n"
              "\n"
              ".. js:data:: fs\n"
              "\n"
              "   :type: :js:class:`tovra-core.LocalFileSystem`\n");

    DukDocBuilder unregistered;
    unregistered.moduleName = "tovra-core";
    unregistered.indent = 3;
    unregistered.appendObject<local_file_system>("fs");
    EXPECT_EQ(unregistered.output,
              "\n"
              "\n"
              "   .. doc-hash: 46007660af58f9438188330f916b2dfe0b1441a1\n"
              "\n"
              "   .. js:data:: fs\n"
              "\n"
              "      :type: :js:class:`TodoType`\n");
    EXPECT_EQ(unregistered.indent, 3u);
}

}  // namespace
