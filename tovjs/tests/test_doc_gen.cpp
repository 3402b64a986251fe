// The documentation policy over a small walk: what pass 1 records, the text pass 2 writes (digests
// taken with sha1sum from the signature texts), the indent given back on every path, and that any
// other pass does nothing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "doc_fixture.h"
#include "tovjs/duk_doc_gen.h"

namespace {

// A type whose name lookup fails, to break a member step.
struct exploding {};

}  // namespace

// This lookup throws on every call, so any member step that names exploding fails.
template <>
inline std::string tovjs::DukDocBuilder::typeNameImpl<exploding>(bool) const {
    throw std::runtime_error("lookup failed");
}

namespace {

using namespace doc_test;
using tovjs::Constructor;
using tovjs::DukDocBuilder;
using tovjs::DukDocGen;

// A small bound type: the free function scaledSize joins size as a second overload, and tex backs
// the texture property.
struct widget {
    enum class mode { a = 1, b = 2 };
    int size() const { return 0; }
    texture image() const { return {}; }  // by value: scripts get a new object of its class
    // Used only by the throw test; its parameter type has the failing lookup.
    void explode(exploding) {}
    tov::ptr<texture> tex;
};
int scaledSize(widget const&, float) { return 0; }
// Getter of the texture property; together with the setter below it documents as an attribute
// typed Texture, without the pointer wrapper.
tov::ptr<texture>& widgetTexture(widget& w) { return w.tex; }
void setWidgetTexture(widget& w, tov::ptr<texture> const& t) { w.tex = t; }
// Two overloads of load: this one is first, and the buffer one below gets ":noindex:" and two
// parameters.
texture loadFromPath(std::string_view) { return {}; }
tov::ptr<texture> loadFromBuffer(buffer const&, unsigned int) { return {}; }
// Wrapped in iterable, its result reads as "Iterable[tovra-core.Texture]<tovra-core.Texture>".
std::vector<tov::ptr<texture>> allTextures() { return {}; }

// One class block and three module steps, as a module's walk writes them.
void walk(DukDocBuilder& builder) {
    {
        // The inner block ends the class object before the module steps, which are written at
        // column zero after the members at three; two constructors give two js:class entries, and
        // the second gets ":noindex:" and a Number parameter.
        DukDocGen::Class<widget, Constructor<>, Constructor<int>> cls(std::string("Widget"), builder);
        // Member entries are written in chain order.
        cls.method<&widget::size, &scaledSize>("size")
            .property<&widgetTexture, &setWidgetTexture>("texture")
            .readOnlyProperty<&widget::image>("image")
            .enumProperty("Mode", "A", widget::mode::a, "B", widget::mode::b);
    }
    DukDocGen::registerFunction<&loadFromPath, &loadFromBuffer>("load", builder);
    DukDocGen::registerFunction<tovjs::iterable<&allTextures>>("textures", builder);
    // The object becomes js:data, typed by its class's recorded name.
    DukDocGen::registerObject("widget", widget{}, builder);
}

class DocGen : public ::testing::Test {
protected:
    DocGen() { registerCoreNames(builder); }
    DukDocBuilder builder;
};

TEST_F(DocGen, CollectingPassRecordsClassAndEnumerationOnly) {
    // Recorded before by another module: keeps that name.
    builder.typeNames.try_emplace(std::type_index(typeid(widget::mode)), DukDocBuilder::TypeName{"other", "M"});
    // Removing texture shows that a type used only in signatures is not recorded: the walk adds
    // exactly one name.
    builder.typeNames.erase(std::type_index(typeid(texture)));
    auto const before = builder.typeNames.size();
    walk(builder);
    // before + 1: widget is new, and widget::mode keeps the name recorded earlier, so an existing
    // entry is not replaced.
    EXPECT_EQ(builder.typeNames.size(), before + 1);
    // fullName joins the module and the name with a dot, as "other.M" below also shows.
    EXPECT_EQ(builder.typeNames.at(std::type_index(typeid(widget))).fullName(), "tovra-core.Widget");
    EXPECT_EQ(builder.typeNames.at(std::type_index(typeid(widget::mode))).fullName(), "other.M");
    EXPECT_EQ(builder.output, "");
    // The collecting pass writes nothing and leaves the indent at zero.
    EXPECT_EQ(builder.indent, 0u);

    // The class object keeps its own copy of a name handed over as a temporary.
    DukDocBuilder fresh;
    fresh.moduleName = "m";
    // The name arrives as a temporary that dies at the end of this line, yet the enumeration
    // recorded afterwards is named "Gadget.Mode"; a fresh builder also records, so its default
    // pass collects.
    DukDocGen::Class<widget> cls(std::string("Gadget"), fresh);
    cls.enumProperty("Mode", "A", widget::mode::a);
    EXPECT_EQ(fresh.typeNames.at(std::type_index(typeid(widget::mode))).name, "Gadget.Mode");
}

TEST_F(DocGen, WritingPassDocumentsWhatTheWalkBinds) {
    // Pass 2 only reads names, so widget and its enumeration are recorded beforehand, and the
    // table size must stay the same.
    builder.typeNames.try_emplace(std::type_index(typeid(widget)), DukDocBuilder::TypeName{"tovra-core", "Widget"});
    builder.typeNames.try_emplace(std::type_index(typeid(widget::mode)),
                                  DukDocBuilder::TypeName{"tovra-core", "Widget.Mode"});
    auto const names = builder.typeNames.size();
    builder.pass = 2;
    walk(builder);
    // The class block opens with a ".. Widget" comment line; constructors are written at column
    // zero, members at three, and the enumeration's member lines nested below it.
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              ".. Widget\n"
              "\n"
              "\n"
              ".. doc-hash: 05395561b5cb04e7fea46f65682db09f32f70e88\n"
              "\n"
              ".. js:class:: Widget()\n"
              "\n"
              "\n"
              ".. doc-hash: ee893e7ab6d28c9f9fa1da961dda83c2219d5b79\n"
              "\n"
              ".. js:class:: Widget(todoName0)\n"
              "   :noindex:\n"
              "\n"
              "   :param Number todoName0: Todo desc.\n"
              "\n"
              "\n"
              "   .. doc-hash: 658d735b86d254135b5dab7eb2990d6ccc5486c0\n"
              "\n"
              "   .. js:method:: size()\n"
              "\n"
              "      :rtype: Number\n"
              "\n"
              "\n"
              "   .. doc-hash: df14f5522658c6830cc21dd98629e113c7f8a9a1\n"
              "\n"
              "   .. js:method:: size(todoName0)\n"
              "      :noindex:\n"
              "\n"
              "      :param Number todoName0: Todo desc.\n"
              "      :rtype: Number\n"
              "\n"
              "\n"
              "   .. doc-hash: 061cb4f3a6652a57ad234e68ad3433f69d291682\n"
              "\n"
              "   .. js:attribute:: texture\n"
              "\n"
              "      :type: :js:class:`tovra-core.Texture`\n"
              "\n"
              "\n"
              "   .. doc-hash: b383d89ade6c04942e0ead58fef517ad34891062\n"
              "\n"
              "   .. js:attribute:: image\n"
              "\n"
              "      :type: :js:class:`tovra-core.Texture`\n"
              "\n"
              "\n"
              "   .. doc-hash: aada03a44ee38313e80865788d033bd73309265f\n"
              "\n"
              "   .. js:attribute:: Mode\n"
              "\n"
              "      :type: Object\n"
              "\n"
              "      .. js:attribute:: Mode.A\n"
              "         :noindex:\n"
              "      .. js:attribute:: Mode.B\n"
              "         :noindex:\n"
              "\n"
              "\n"
              ".. doc-hash: e07f8febca3ca60cda41f88fcd2caa56aebc5181\n"
              "\n"
              ".. js:function:: load(todoName0)\n"
              "\n"
              "   :param String todoName0: Todo desc.\n"
              "   :rtype: :js:class:`tovra-core.Texture`\n"
              "\n"
              "\n"
              ".. doc-hash: 2508157b3efc325221d6f02affebd5ccee77d556\n"
              "\n"
              ".. js:function:: load(todoName0, todoName1)\n"
              "   :noindex:\n"
              "\n"
              "   :param tovra-core.Buffer todoName0: Todo desc.\n"
              "   :param Number todoName1: Todo desc.\n"
              "   :rtype: :js:class:`tovra-core.Texture`\n"
              "\n"
              "\n"
              ".. doc-hash: 9b1dc2f3a5f5dfd681a6a96c2955f3247d03dec4\n"
              "\n"
              ".. js:function:: textures()\n"
              "\n"
              "   :rtype: :js:class:`Iterable[tovra-core.Texture]<tovra-core.Texture>`\n"
              "\n"
              "\n"
              ".. doc-hash: 7b589885aaf7640c45518c0c2eab9e5b9a17fb5b\n"
              "\n"
              ".. js:data:: widget\n"
              "\n"
              "   :type: :js:class:`tovra-core.Widget`\n");
    EXPECT_EQ(builder.indent, 0u);
    EXPECT_EQ(builder.typeNames.size(), names);
}

// The member step throws inside the name lookup; the class object is destroyed during unwinding
// and must restore indent 3.
TEST_F(DocGen, ClassGivesTheIndentBackWhenAMemberStepThrows) {
    builder.pass = 2;
    builder.indent = 3;
    EXPECT_THROW(
        {
            DukDocGen::Class<widget> cls("Widget", builder);
            cls.method<&widget::explode>("explode");
        },
        std::runtime_error);
    EXPECT_EQ(builder.indent, 3u);
}

TEST_F(DocGen, AnyOtherPassDoesNothing) {
    // Passes 0 and 3 on fresh builders record no names, write no output and leave the indent at
    // zero.
    for (int pass : {0, 3}) {
        DukDocBuilder other;
        other.pass = pass;
        walk(other);
        EXPECT_TRUE(other.typeNames.empty()) << pass;
        EXPECT_EQ(other.output, "") << pass;
        EXPECT_EQ(other.indent, 0u) << pass;
    }
}

}  // namespace
