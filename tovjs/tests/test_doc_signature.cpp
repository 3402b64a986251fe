// Placeholder parameter lists, ":param" lines and the signature texts of methods, module
// functions and constructors, checked against the texts the core module's bindings give.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "doc_fixture.h"

namespace {

using namespace doc_test;

struct unregistered {};
// Recorded as "Uniform" in the fixture's constructor for every test. Entries are keyed by native
// type, so the variant alias that MethodTexts records under the same short name gets an entry of
// its own.
struct uniform_value {};
template <typename T, typename Handle>
struct input_range {};  // shape of the binding layer's iterable argument; never registered

// Pairs the produced text with the expected literal, so each test can list its cases as a table
// and check them in one loop.
struct Text {
    std::string produced;
    char const* expected;
};

// A fresh builder per test, filled with the core names before any test body runs, so registrations
// made inside one test never leak into another.
class DocSignature : public ::testing::Test {
protected:
    DocSignature() {
        registerCoreNames(builder);
        docRecordName<uniform_value>(builder, "Uniform");
    }
    // Builds a "function:" text naming builder.moduleName when Self is void, and a "method:" text
    // naming Self's class otherwise. A void return is left out, and any other return type stands
    // between the class and the method name, as in "tovra-core.Image tovra-core.Vec4 pixel(...)".
    template <typename Self, typename Ret, typename... Args>
    std::string method(std::string const& name) {
        return builder.functionHash<Self, Ret, Args...>(name);
    }
    // T is the class and Args are the constructor's parameters; the text is "ctor:
    // <class>(<params>)" with no return type.
    template <typename T, typename... Args>
    std::string ctor() {
        return builder.ctorHash<T, Args...>();
    }
    tovjs::DukDocBuilder builder;
};

// Placeholders count from zero, are separated by ", " and are always wrapped in parentheses, so
// zero parameters still give "()".
TEST(DocParamList, NumbersPlaceholdersFromZero) {
    EXPECT_EQ(tovjs::DukDocBuilder::makeParamList(0), "()");
    EXPECT_EQ(tovjs::DukDocBuilder::makeParamList(1), "(todoName0)");
    EXPECT_EQ(tovjs::DukDocBuilder::makeParamList(2), "(todoName0, todoName1)");
    EXPECT_EQ(tovjs::DukDocBuilder::makeParamList(6),
              "(todoName0, todoName1, todoName2, todoName3, todoName4, todoName5)");
    std::string eleven = tovjs::DukDocBuilder::makeParamList(11);
    EXPECT_TRUE(eleven.ends_with(", todoName9, todoName10)")) << eleven;
}

TEST_F(DocSignature, ParamLinesNameTypesPlainlyAtTheIndent) {
    builder.appendParam<vec4 const&>(0);
    // The indent applies to every later line; the first line, written at indent 0, has no leading
    // spaces.
    builder.indent = 6;
    builder.appendParam<unsigned long long>(2);
    // A shared handle prints the name of the object it holds, here the texture's full name.
    builder.appendParam<tov::ptr<texture>>(1);
    builder.appendParam<render_context::blending_mode>(0);
    builder.appendParam<input_range<tov::ptr<sprite>, int>>(0);
    builder.appendParam<std::string const&>(10);
    builder.appendParam<bool>(3);
    EXPECT_EQ(builder.output,
              ":param tovra-core.Vec4 todoName0: Todo desc.\n"
              "      :param Number todoName2: Todo desc.\n"
              "      :param tovra-core.Texture todoName1: Todo desc.\n"
              "      :param tovra-core.RenderContext.BlendingMode todoName0: Todo desc.\n"
              "      :param TodoType todoName0: Todo desc.\n"
              "      :param String todoName10: Todo desc.\n"
              "      :param Boolean todoName3: Todo desc.\n");
}

TEST_F(DocSignature, MethodTexts) {
    using uniform = std::variant<float, tov::ptr<vec2>>;
    // This entry exists in this test only and carries the module current when it is recorded,
    // which gives "tovra-core.Uniform" for the set overload below.
    docRecordName<uniform>(builder, "Uniform");
    // Const and references are dropped from the class and the parameters alike. The method name,
    // even one with quotes and parentheses, is inserted unchanged with nothing escaped.
    Text const texts[] = {
        {method<sprite_sheet const&, tov::ptr<sprite>, std::string_view>("sprite"),
         "method: tovra-core.SpriteSheet tovra-core.Sprite sprite(String)"},
        {method<image const&, vec4, uvec2 const&>("pixel"),
         "method: tovra-core.Image tovra-core.Vec4 pixel(tovra-core.UVec2)"},
        {method<dmat2 const&, double, unsigned long long, unsigned long long>("get"),
         "method: tovra-core.DMat2 Number get(Number, Number)"},
        {method<mat2&, void, unsigned long long, unsigned long long, float const&>("set"),
         "method: tovra-core.Mat2 set(Number, Number, Number)"},
        {method<render_context&, void, render_context::blending_mode, render_context::blending_mode>("blendingMode"),
         "method: tovra-core.RenderContext blendingMode(tovra-core.RenderContext.BlendingMode, "
         "tovra-core.RenderContext.BlendingMode)"},
        {method<render_context&, void>("useDefaultFrameBuffer"),
         "method: tovra-core.RenderContext useDefaultFrameBuffer()"},
        {method<file&, buffer>("read"), "method: tovra-core.File tovra-core.Buffer read()"},
        {method<local_file_system&, file, std::string_view, file_mode>("openFile"),
         "method: tovra-core.LocalFileSystem tovra-core.File openFile(String, tovra-core.File.Mode)"},
        {method<local_file_system&, bool, std::string_view>("isDirectory"),
         "method: tovra-core.LocalFileSystem Boolean isDirectory(String)"},
        {method<file&, unsigned long long, buffer const&, unsigned long long>("write"),
         "method: tovra-core.File Number write(tovra-core.Buffer, Number)"},
        {method<font&, void, tov::ptr<image>>("addPage"), "method: tovra-core.Font addPage(tovra-core.Image)"},
        {method<font&, void, unsigned long const&, unsigned long long const&, rect2 const&, ivec2 const&, ivec2 const&,
                int>("addChar"),
         "method: tovra-core.Font addChar(Number, Number, tovra-core.Rect2, tovra-core.IVec2, tovra-core.IVec2, "
         "Number)"},
        {method<directory&, std::optional<std::string>>("next"), "method: tovra-core.Directory TodoType next()"},
        {method<render_context&, void, input_range<tov::ptr<sprite>, int>>("draw"),
         "method: tovra-core.RenderContext draw(TodoType)"},
        {method<unregistered const&, void>("f"), "method: TodoType f()"},
        {method<render_context&, void, uniform const&>("set"),
         "method: tovra-core.RenderContext set(tovra-core.Uniform)"},
        {method<render_context&, void, std::string_view>("we \"ird\" (name)"),
         "method: tovra-core.RenderContext we \"ird\" (name)(String)"},
    };
    for (auto const& t : texts)
        EXPECT_EQ(t.produced, t.expected);
}

// With Self void the text starts "function:" followed by builder.moduleName as it stands when the
// text is built.
TEST_F(DocSignature, FunctionTextsNameTheDocumentedModule) {
    Text const texts[] = {
        {method<void, float, float, float, float>("clamp"),
         "function: tovra-core Number clamp(Number, Number, Number)"},
        {method<void, vec2, vec2 const&, vec2 const&>("max"),
         "function: tovra-core tovra-core.Vec2 max(tovra-core.Vec2, tovra-core.Vec2)"},
        {method<void, mat4, float, float, float, float, float, float>("ortho"),
         "function: tovra-core tovra-core.Mat4 ortho(Number, Number, Number, Number, Number, Number)"},
        {method<void, mat4, vec3 const&, float>("rotate"),
         "function: tovra-core tovra-core.Mat4 rotate(tovra-core.Vec3, Number)"},
        {method<void, void, std::string_view>("print_error"), "function: tovra-core print_error(String)"},
        {method<void, void, unsigned int>("delay"), "function: tovra-core delay(Number)"},
        {method<void, unsigned int>("ticks"), "function: tovra-core Number ticks()"},
    };
    for (auto const& t : texts)
        EXPECT_EQ(t.produced, t.expected);

    // A plug-in's function names its own module, while the types keep the registering module.
    builder.moduleName = "tovra-sfx";
    // Only the module after "function:" follows the new moduleName; buffer and vec2 keep
    // "tovra-core", the module they were registered under.
    EXPECT_EQ((method<void, buffer, vec2 const&>("load")),
              "function: tovra-sfx tovra-core.Buffer load(tovra-core.Vec2)");
    // An empty module name still keeps both separating spaces, which leaves "function:" followed
    // by two spaces.
    builder.moduleName = "";
    EXPECT_EQ((method<void, float, float, float>("max")), "function:  Number max(Number, Number)");
}

TEST_F(DocSignature, ConstructorTextsLookUpTheClass) {
    Text const texts[] = {
        {ctor<image_info, image_format, unsigned long long, unsigned long long>(),
         "ctor: tovra-core.ImageInfo(tovra-core.ImageInfo.Format, Number, Number)"},
        {ctor<vec4, float, float, float, float>(), "ctor: tovra-core.Vec4(Number, Number, Number, Number)"},
        {ctor<rect2, vec2 const&, vec2 const&>(), "ctor: tovra-core.Rect2(tovra-core.Vec2, tovra-core.Vec2)"},
        {ctor<sprite, tov::ptr<texture>, mat3 const&, vec2 const&>(),
         "ctor: tovra-core.Sprite(tovra-core.Texture, tovra-core.Mat3, tovra-core.Vec2)"},
        {ctor<sprite, sprite const&>(), "ctor: tovra-core.Sprite(tovra-core.Sprite)"},
        {ctor<window, std::string const&, ivec2 const&, ivec2 const&, window::options>(),
         "ctor: tovra-core.Window(String, tovra-core.IVec2, tovra-core.IVec2, tovra-core.Window.Options)"},
        {ctor<key_press, key_state, key_modifier>(),
         "ctor: tovra-core.KeyPress(tovra-core.KeyPress.State, tovra-core.KeyPress.Modifier)"},
        {ctor<buffer>(), "ctor: tovra-core.Buffer()"},
        {ctor<buffer, std::string_view>(), "ctor: tovra-core.Buffer(String)"},
        {ctor<unregistered, buffer const&, unregistered>(), "ctor: TodoType(tovra-core.Buffer, TodoType)"},
    };
    for (auto const& t : texts)
        EXPECT_EQ(t.produced, t.expected);

    // The class is always looked up: an arithmetic class type without an entry is "TodoType".
    EXPECT_EQ((ctor<float, float>()), "ctor: TodoType(Number)");
}

}  // namespace
