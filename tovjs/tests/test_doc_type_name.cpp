// Script display names of native types: fixed words for primitives, registered full names
// (tov::ptr<X> as X, const and references ignored), "TodoType", the short form, the iterable
// form and the ":js:class:" cross-reference.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc_fixture.h"

namespace duk {
// Stand-in of the binding layer's iterable result marker (declared by the builder's headers).
template <typename C>
struct as_iterable {};
}  // namespace duk

namespace {

using namespace doc_test;

// Never recorded, so it has no entry; neither it nor a shared handle to it resolves to a name.
struct unregistered {};

class DocTypeName : public ::testing::Test {
protected:
    // Fills the table with the core module's names before each test; UnregisteredTypesShowTodoType
    // checks that the table then holds 36 entries.
    DocTypeName() { registerCoreNames(builder); }
    tovjs::DukDocBuilder builder;
};

// The boolean argument makes no difference for primitives: with false, an unsigned integer still
// gives "Number" and a C string still gives "String".
TEST_F(DocTypeName, PrimitivesShowFixedWords) {
    EXPECT_EQ(builder.typeName<bool>(true), "Boolean");
    EXPECT_EQ(builder.typeName<bool const&>(true), "Boolean");
    EXPECT_EQ(builder.typeName<float>(true), "Number");
    EXPECT_EQ(builder.typeName<double const&>(true), "Number");
    EXPECT_EQ(builder.typeName<signed char>(true), "Number");
    EXPECT_EQ(builder.typeName<unsigned long>(true), "Number");
    EXPECT_EQ(builder.typeName<unsigned long long const&>(false), "Number");
    EXPECT_EQ(builder.typeName<int const&>(true), "Number");
    EXPECT_EQ(builder.typeName<std::string const&>(true), "String");
    EXPECT_EQ(builder.typeName<std::string_view>(true), "String");
    EXPECT_EQ(builder.typeName<char const*>(false), "String");
}

// The fixed words are chosen before the table is consulted, so a registered name never replaces
// "Number" or "Boolean".
TEST_F(DocTypeName, ArithmeticTypeStaysNumberWhenRegistered) {
    // An enumeration whose native type is a plain integer registers that integer type.
    docRecordName<unsigned long long>(builder, "Event.Type");
    docRecordName<bool>(builder, "Flag");
    EXPECT_EQ(builder.typeName<unsigned long long>(true), "Number");
    EXPECT_EQ(builder.typeName<bool>(true), "Boolean");
}

// With true the name is the full name, module included; with false it is the registered name
// alone, for example "RenderContext.BlendingMode". typeNameImpl gives the same short form.
TEST_F(DocTypeName, ClassesAndEnumerationsShowRegisteredNames) {
    EXPECT_EQ(builder.typeName<vec3>(true), "tovra-core.Vec3");
    EXPECT_EQ(builder.typeName<vec3 const&>(true), "tovra-core.Vec3");
    EXPECT_EQ(builder.typeName<render_context&>(true), "tovra-core.RenderContext");
    EXPECT_EQ(builder.typeName<render_context::blending_mode>(true), "tovra-core.RenderContext.BlendingMode");
    EXPECT_EQ(builder.typeName<render_context::blending_mode>(false), "RenderContext.BlendingMode");
    EXPECT_EQ(builder.typeNameImpl<buffer const&>(false), "Buffer");
}

// The handle is unwrapped before the primitive check, which is why tov::ptr<float> shows "Number".
// refTypeName wraps the full name of the held object.
TEST_F(DocTypeName, SharedHandleShowsItsObject) {
    EXPECT_EQ(builder.typeName<tov::ptr<texture>>(true), "tovra-core.Texture");
    EXPECT_EQ(builder.typeName<tov::ptr<texture> const&>(true), builder.typeName<texture const&>(true));
    EXPECT_EQ(builder.typeName<tov::ptr<float>>(true), "Number");
    EXPECT_EQ(builder.typeNameImpl<tov::ptr<sprite>>(true), "tovra-core.Sprite");
    EXPECT_EQ(builder.refTypeName<tov::ptr<sprite>>(), ":js:class:`tovra-core.Sprite`");
    EXPECT_EQ(builder.refTypeName<tov::ptr<window> const&>(), ":js:class:`tovra-core.Window`");
}

TEST_F(DocTypeName, UnregisteredTypesShowTodoType) {
    EXPECT_EQ(builder.typeName<unregistered>(true), "TodoType");
    EXPECT_EQ(builder.typeName<unregistered>(false), "TodoType");
    EXPECT_EQ(builder.typeName<std::optional<std::string>>(true), "TodoType");
    EXPECT_EQ(builder.typeName<tov::ptr<unregistered>>(true), "TodoType");
    EXPECT_EQ(builder.refTypeName<std::optional<std::string>>(), ":js:class:`TodoType`");
    EXPECT_EQ(builder.typeNames.size(), 36u) << "lookups never insert";
}

// The cross-reference always uses the full name, including the enclosing class of a nested
// enumeration.
TEST_F(DocTypeName, CrossReferenceWrapsTheFullName) {
    EXPECT_EQ(builder.refTypeName<mat4>(), ":js:class:`tovra-core.Mat4`");
    EXPECT_EQ(builder.refTypeName<render_context::index_type>(), ":js:class:`tovra-core.RenderContext.IndexType`");
}

// Gives "Iterable[E]<E>", where E is the element's name. The element always gets its full name,
// even with false, and the iterable marker itself is never looked up.
TEST_F(DocTypeName, IterableShowsItsElementWithoutLookup) {
    using devices = duk::as_iterable<std::vector<std::string>>;
    EXPECT_EQ(builder.typeName<devices>(true), "Iterable[String]<String>");
    EXPECT_EQ(builder.typeNameImpl<devices>(false), "Iterable[String]<String>");
    EXPECT_EQ(builder.refTypeName<devices>(), ":js:class:`Iterable[String]<String>`");
    using buffers = duk::as_iterable<std::vector<buffer>>;
    EXPECT_EQ(builder.typeName<buffers>(true), "Iterable[tovra-core.Buffer]<tovra-core.Buffer>");
}

// A second record for a type that already has an entry changes nothing. Buffer keeps the name and
// module it was first registered with, even though moduleName is now "tovra-sfx".
TEST_F(DocTypeName, FirstRegistrationWinsAndNamesCarryTheRegisteringModule) {
    builder.moduleName = "tovra-sfx";
    docRecordName<buffer>(builder, "SoundBuffer");
    EXPECT_EQ(builder.typeName<buffer>(true), "tovra-core.Buffer");
}

}  // namespace
