// OpenGL resources on a real context: buffer objects, shaders, programs, textures, frame buffers.
#include <string>

#include <gtest/gtest.h>

#include "core/buffer_object.h"
#include "core/frame_buffer.h"
#include "core/program.h"
#include "core/shader.h"
#include "core/texture.h"
#include "core/uniform_set.h"
#include "core/vertex_attr_list.h"
#include "gl_fixture.h"

namespace tov {
namespace {

using Resources = test::gl_test;

// The tint uniform is passed to the fragment stage through v; an unused uniform may be dropped by
// the GLSL linker, and then its location would be -1, which would fail the check that tint's
// location is not negative.
char const* const vertex_source =
    "attribute vec2 position; uniform vec4 tint; varying vec4 v;"
    "void main() { v = tint; gl_Position = vec4(position, 0.0, 1.0); }";
// The precision statement is needed because GLSL ES gives fragment shaders no default float
// precision; v must match the vertex shader's varying for the two to link.
char const* const fragment_source = "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }";

// Runs f and returns what() of a caught E; an exception of any other type escapes and fails the
// test, and a normal return yields "<no exception>", so a missing throw shows up as a mismatched
// message.
template <typename E, typename F>
std::string message_of(F&& f) {
    try {
        f();
    } catch (E const& e) {
        return e.what();
    }
    return "<no exception>";
}

// Asks about whichever buffer is bound to target at the moment of the call. The value starts at -1
// because a GL call that raises an error leaves it unwritten, so a failed query reads -1.
GLint buffer_parameter(GLenum target, GLenum what) {
    GLint value = -1;
    glGetBufferParameteriv(target, what, &value);
    return value;
}

// Construction leaves the new buffer bound to its target, which is what the binding queries below
// rely on.
TEST_F(Resources, BufferObjects) {
    buffer_object empty(buffer_object::target::ARRAY, buffer_object::usage::STATIC, buffer());
    EXPECT_NE(empty.name(), 0u);
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING), GLint(empty.name()));
    EXPECT_EQ(buffer_parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 0);

    // The enums are given by number here: index 1 must map to the element array target and usage 2
    // to GL_STREAM_DRAW. The ten characters give a size of 10, with no terminator counted.
    buffer_object indices(buffer_object::target(1), buffer_object::usage(2), buffer("0123456789"));
    EXPECT_EQ(indices.gl_target(), GLenum(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_EQ(get_int(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(indices.name()));
    EXPECT_EQ(buffer_parameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE), 10);
    EXPECT_EQ(buffer_parameter(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_USAGE), GL_STREAM_DRAW);

    // Target 2 and usage 3 are out of range and must be refused with exactly these messages.
    EXPECT_EQ(message_of<std::invalid_argument>(
                  [] { buffer_object b(buffer_object::target(2), buffer_object::usage::STATIC, buffer()); }),
              "Invalid buffer target.");
    EXPECT_EQ(message_of<std::invalid_argument>(
                  [] { buffer_object b(buffer_object::target::ARRAY, buffer_object::usage(3), buffer()); }),
              "Invalid buffer usage.");

    // A default-constructed buffer binds to the array target until its first upload.
    auto plain = make_ptr<buffer_object>();
    EXPECT_EQ(plain->gl_target(), GLenum(GL_ARRAY_BUFFER));
    // The fixture's context binds the buffer on use.
    context->use(plain);
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING), GLint(plain->name()));

    // A move hands over the GL name and leaves 0 behind, but the source keeps its target.
    GLuint name = indices.name();
    buffer_object moved(std::move(indices));
    EXPECT_EQ(moved.name(), name);
    EXPECT_EQ(indices.name(), 0u);
    EXPECT_EQ(indices.gl_target(), GLenum(GL_ELEMENT_ARRAY_BUFFER));  // the target stays
    // Move-assigning deletes the buffer the target held before taking over empty's.
    moved = std::move(empty);
    EXPECT_FALSE(glIsBuffer(name));  // the held buffer was deleted first
}

TEST_F(Resources, ShadersAndPrograms) {
    EXPECT_EQ(message_of<std::invalid_argument>([] { shader s(shader::type(2), vertex_source); }),
              "Unknown shader type.");

    // An unclosed body fails to compile; the thrown error must carry a non-empty driver log.
    std::string log = message_of<shader::compilation_error>([] { shader s(shader::type::VERTEX, "void main() {"); });
    EXPECT_NE(log, "<no exception>");
    EXPECT_FALSE(log.empty());

    // The source need not end in a zero byte.
    buffer source(vertex_source);
    // The source is passed with its length, not as a zero-terminated string.
    shader vertex(shader::type::VERTEX, source);
    shader fragment(shader::type::FRAGMENT, std::string_view(fragment_source));
    program linked(vertex, fragment);
    // Asked twice: the second answer, remembered, is the driver's too.
    for (int round = 0; round < 2; ++round) {
        // The first round fills the program's remembered locations and the second reads them back;
        // both rounds must agree with the driver.
        EXPECT_EQ(linked.getAttributeLocation("position"), glGetAttribLocation(linked.name(), "position"));
        EXPECT_EQ(linked.getUniformLocation("tint"), glGetUniformLocation(linked.name(), "tint"));
        EXPECT_GE(linked.getUniformLocation("tint"), 0);
        // A missing uniform yields -1, while a missing attribute throws an error that names it.
        EXPECT_EQ(linked.getUniformLocation("missing"), -1);
        EXPECT_EQ(message_of<error>([&] { linked.getAttributeLocation("missing"); }),
                  "Invalid vertex attribute name: missing");
    }

    // Two vertex shaders do not make a program.
    shader other(shader::type::VERTEX, vertex_source);
    // Two vertex shaders with no fragment shader fail to link.
    EXPECT_THROW(program(vertex, other), program::linker_error);

    GLuint name = linked.name();
    program moved(std::move(linked));
    EXPECT_EQ(moved.name(), name);
    EXPECT_EQ(linked.name(), 0u);
    EXPECT_EQ(moved.getUniformLocation("tint"), glGetUniformLocation(name, "tint"));
}

TEST_F(Resources, TexturesUploadRowsWithoutPadding) {
    // A 3 x 2 RGB image: 9 bytes per row, no padding between rows.
    buffer bytes;
    // 18 bytes hold 3 pixels × 2 rows × 3 channels, and byte i holds 10·i.
    for (int i = 0; i < 18; ++i)
        bytes.push(std::uint8_t(10 * i));
    auto colour = make_ptr<texture>(image(image_info(image_format::RGB, 3, 2), bytes));
    EXPECT_EQ(colour->info().width, 3u);
    frame_buffer target(colour);
    glBindFramebuffer(GL_FRAMEBUFFER, target.name());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            test::rgba p{};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
            // Pixel (x, y) starts at byte 3·(3y + x). For example (1, 1) starts at byte 12, so it
            // reads 120, 130, 140, and alpha is 255 because the format is RGB.
            int first = 10 * (3 * (3 * y + x));
            EXPECT_EQ(p, (test::rgba{std::uint8_t(first), std::uint8_t(first + 10), std::uint8_t(first + 20), 255}))
                << x << ", " << y;
        }
    // Restores the default frame buffer so later GL calls do not go to target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    EXPECT_EQ(message_of<error>([] { texture t(image_info(image_format(7), 1, 1)); }), "Invalid image format.");
    // A null texture pointer is refused.
    EXPECT_THROW(make_ptr<frame_buffer>(ptr<texture>()), invalid_ptr);

    texture empty(image_info(image_format::RGBA, 4, 4));
    GLuint name = detail::InternalTextureId(empty);
    texture moved(std::move(empty));
    EXPECT_EQ(detail::InternalTextureId(moved), name);
    EXPECT_EQ(detail::InternalTextureId(empty), 0u);
    EXPECT_EQ(empty.info().width, 4u);  // the info stays
    // Assigning a new texture deletes the one moved held.
    moved = texture(image_info(image_format::RGB, 2, 2));
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(Resources, TexturesAboveTheDriversMaximumAreRefused) {
    GLint const max_size = get_int(GL_MAX_TEXTURE_SIZE);
    std::uint64_t const limit = std::uint64_t(max_size);
    std::string const suffix = " exceeds the largest texture size of this OpenGL: " + std::to_string(max_size) + ".";
    struct Case {
        std::uint64_t width, height;
    } const cases[] = {{limit + 1, 1}, {1, limit + 1}, {2147483647, 2147483647}, {std::uint64_t(1) << 40, 1}};
    for (auto const& c : cases)
        EXPECT_EQ(message_of<error>([&] { texture t(image_info(image_format::RGBA, c.width, c.height)); }),
                  "Texture size " + std::to_string(c.width) + " x " + std::to_string(c.height) + suffix);
    // A width of exactly the limit is accepted.
    texture largest(image_info(image_format::RGB, limit, 1));
    EXPECT_NE(detail::InternalTextureId(largest), 0u);
}

// The frame buffer holds its own reference, so dropping colour must not delete the texture.
TEST_F(Resources, FrameBufferKeepsItsTextureAlive) {
    auto colour = make_ptr<texture>(image_info(image_format::RGBA, 8, 8));
    GLuint name = detail::InternalTextureId(*colour);
    auto target = make_ptr<frame_buffer>(colour);
    colour = ptr<texture>();
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(detail::InternalTextureId(*target->colour()), name);

    // Moving out of *target leaves it without a texture, so both its accessor and use throw
    // invalid_ptr.
    frame_buffer moved(std::move(*target));
    EXPECT_THROW(target->colour().get(), invalid_ptr);
    EXPECT_THROW(context->use(target), invalid_ptr);
    target = ptr<frame_buffer>();
    // The texture is still held by moved after target itself is released.
    EXPECT_TRUE(glIsTexture(name));
}

TEST(VertexAttrList, StrideCountsEveryAttribute) {
    vertex_attr_list list;
    list.push(vertex_attr("m", vertex_attr::type::MAT4));
    // A MAT4 takes 16 floats, which is 64 bytes; each FLOAT adds 4, giving 72.
    EXPECT_EQ(list.stride(), 64u);
    vertex_attr f("f", vertex_attr::type::FLOAT);
    list.push(f);
    list.push(f);  // two independent copies
    EXPECT_EQ(list.stride(), 72u);
    ASSERT_EQ(list.attributes().size(), 3u);
    EXPECT_NE(list.attributes()[1].get(), list.attributes()[2].get());

    // A failed push leaves both the stride and the attributes unchanged.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { list.push(vertex_attr("bad", vertex_attr::type(7))); }),
              "Unknown vertex attribute type.");
    EXPECT_EQ(list.stride(), 72u);
    EXPECT_EQ(list.attributes().size(), 3u);

    auto shape = vertex_attr::typeToTypeInfo(vertex_attr::type::MAT3);
    EXPECT_EQ(shape.component_type, GLenum(GL_FLOAT));
    EXPECT_EQ(shape.components, 3u);
    // A MAT3 is three columns of 3 floats and occupies 3 attribute locations.
    EXPECT_EQ(shape.locations, 3);

    vertex_attr_list canvas_layout{
        make_ptr<vertex_attr>("p", vertex_attr::type::VEC2), make_ptr<vertex_attr>("c", vertex_attr::type::VEC4),
        make_ptr<vertex_attr>("t", vertex_attr::type::VEC2), make_ptr<vertex_attr>("m", vertex_attr::type::MAT3)};
    // The stride is 8 + 16 + 8 + 36 = 68 bytes.
    EXPECT_EQ(canvas_layout.stride(), 68u);
    EXPECT_THROW((vertex_attr_list{make_ptr<vertex_attr>("p", vertex_attr::type::VEC2), ptr<vertex_attr>()}),
                 invalid_ptr);
}

TEST(UniformSet, SetReplacesAndUnsetIgnoresAbsentNames) {
    // With a repeated name, the first value is kept, as a map insert would do.
    uniform_set set{{"a", 1.0f}, {"a", 2.0f}};
    EXPECT_EQ(std::get<float>(set.values().at("a")), 1.0f);  // the first of a repeated name wins
    auto colour = make_ptr<vec_t<float, 4>>();
    set.set("a", colour);  // a new alternative replaces the old one
    EXPECT_EQ((std::get<ptr<vec_t<float, 4>>>(set.values().at("a")).get()), colour.get());
    // Unsetting an absent name does nothing.
    set.unset("absent");
    set.unset("a");
    EXPECT_TRUE(set.values().empty());
}

}  // namespace
}  // namespace tov
