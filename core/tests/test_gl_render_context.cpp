// The render context's state setters and indexed draw, checked by reading pixels back.
#include <string>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "core/buffer_object.h"
#include "core/program.h"
#include "core/render_context.h"
#include "core/shader.h"
#include "core/uniform_set.h"
#include "core/vertex_attr_list.h"
#include "gl_fixture.h"

namespace tov {
namespace {

// Passes position straight through as clip coordinates, so corners at -1 and 1 fill the whole
// target.
char const* const vertex_source = R"(
attribute vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
// Paints every fragment the colour of the tint uniform.
char const* const tint_fragment = R"(
precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = tint; }
)";
// Red from the first sampler, green from the second.
char const* const two_texture_fragment = R"(
precision mediump float;
uniform sampler2D first;
uniform sampler2D second;
void main() {
    gl_FragColor = vec4(texture2D(first, vec2(0.5)).r, texture2D(second, vec2(0.5)).g, 0.0, 1.0);
}
)";

// A program, a full-target quad in an array buffer and its indices in an element buffer.
class Draw : public test::gl_test {
protected:
    void SetUp() override {
        gl_test::SetUp();
        use_fragment(tint_fragment);
        buffer corners;
        // Four corners as x, y pairs: (-1, -1), (1, -1), (1, 1), (-1, 1).
        for (float f : {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f})
            corners.push(f);
        quad = make_ptr<buffer_object>(buffer_object::target::ARRAY, buffer_object::usage::STATIC, corners);
        buffer order;
        // 16-bit indices, to match index_type::UNSIGNED_SHORT in draw_quad.
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3})
            order.push(i);
        indices = make_ptr<buffer_object>(buffer_object::target::ELEMENT_ARRAY, buffer_object::usage::STATIC, order);
        attributes = make_ptr<vertex_attr_list>();
        // Only the position attribute, two floats per vertex.
        attributes->push(vertex_attr("position", vertex_attr::type::VEC2));
        uniforms = make_ptr<uniform_set>();
    }

    // Rebuilds the program around the fixed vertex shader; a test calls it before use_all to
    // switch fragment shader.
    void use_fragment(char const* source) {
        shader vertex(shader::type::VERTEX, vertex_source);
        shader fragment(shader::type::FRAGMENT, source);
        shaders = make_ptr<program>(vertex, fragment);
    }

    // Binds all five parts a draw needs.
    void use_all() {
        context->use(shaders);
        context->use(quad);
        context->use(indices);
        context->use(attributes);
        context->use(uniforms);
    }

    void draw_quad() {
        context->draw(render_context::primitive_type::TRIANGLES, render_context::index_type::UNSIGNED_SHORT, 6);
    }

    static bool array_enabled(GLuint location) {
        // Preset to -1 so a query that writes nothing counts as enabled and fails the check.
        GLint enabled = -1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled != 0;
    }

    ptr<program> shaders;
    ptr<buffer_object> quad, indices;
    ptr<vertex_attr_list> attributes;
    ptr<uniform_set> uniforms;
};

TEST_F(Draw, SharedUniformIsUploadedAsItIsAtDrawTime) {
    auto target = offscreen(8, 8);
    auto tint = make_ptr<vec_t<float, 4>>(1.0f, 0.0f, 0.0f, 1.0f);
    uniforms->set("tint", tint);
    uniforms->set("unused", 2.0f);  // names the program lacks are skipped
    tint->y = 1.0f;                 // changed after set
    use_all();
    draw_quad();
    // The set stored the handle, not its value, so the draw sees tint (1, 1, 0, 1): yellow.
    EXPECT_EQ(pixel(4, 4, 8), (test::rgba{255, 255, 0, 255}));
    // The draw disables the attribute array again once it is done.
    EXPECT_FALSE(array_enabled(GLuint(shaders->getAttributeLocation("position"))));
}

TEST_F(Draw, SecondLiveContextIsRefusedAndTheFirstKeepsDrawing) {
    auto second_window = test::make_test_window(32, 32);
    try {
        // Only one render_context may be live at a time; building another throws init_error.
        render_context second(second_window);
        ADD_FAILURE() << "a second context was created";
    } catch (init_error const& e) {
        EXPECT_STREQ(e.what(),
                     "Failed to create OpenGL context: a render context already exists (only one may be live).");
    }
    auto target = offscreen(8, 8);
    uniforms->set("tint", make_ptr<vec_t<float, 4>>(0.0f, 0.0f, 1.0f, 1.0f));
    use_all();
    draw_quad();
    EXPECT_EQ(pixel(4, 4, 8), (test::rgba{0, 0, 255, 255}));

    // Once the first is gone (a moved-from one holds nothing), the other window may have one.
    render_context moved(std::move(*context));
    // While moved holds the live context, the second window is still refused.
    EXPECT_THROW(render_context{second_window}, init_error);
    // Drops the fixture's moved-from context; the block below then destroys the live one.
    context = ptr<render_context>();
    { render_context gone(std::move(moved)); }
    context = make_ptr<render_context>(second_window);
    // A texture made now gets real storage, showing GL works under the new context.
    EXPECT_NE(texture(image_info(image_format::RGBA, 2, 2)).info().width, 0u);
}

TEST_F(Draw, EachTextureOfASetGetsItsOwnUnit) {
    use_fragment(two_texture_fragment);
    auto target = offscreen(4, 4);
    uniforms->set("first", test::solid_texture({255, 0, 0, 255}));
    uniforms->set("second", test::solid_texture({0, 255, 0, 255}));
    use_all();
    draw_quad();
    // Red from the first texture and green from the second give yellow only when each sampler got
    // a separate unit.
    EXPECT_EQ(pixel(1, 1, 4), (test::rgba{255, 255, 0, 255}));
}

TEST_F(Draw, FailuresLeaveNoAttributeArrayEnabled) {
    auto target = offscreen(4, 4);
    GLuint location = GLuint(shaders->getAttributeLocation("position"));

    // Without a uniform set the draw fails after the arrays were set up.
    context->use(shaders);
    context->use(quad);
    context->use(indices);
    context->use(attributes);
    context->use(ptr<uniform_set>());
    // The null uniform set is found after the attribute arrays were enabled, and the throw still
    // disables them.
    EXPECT_THROW(draw_quad(), invalid_ptr);
    EXPECT_FALSE(array_enabled(location));

    context->use(uniforms);
    // Index type 2 and primitive type 7 are outside their enums and refused with invalid_argument.
    EXPECT_THROW(context->draw(render_context::primitive_type::TRIANGLES, render_context::index_type(2), 6),
                 std::invalid_argument);
    EXPECT_THROW(context->draw(render_context::primitive_type(7), render_context::index_type::UNSIGNED_SHORT, 6),
                 std::invalid_argument);
    EXPECT_FALSE(array_enabled(location));

    // An attribute the program lacks.
    attributes->push(vertex_attr("missing", vertex_attr::type::FLOAT));
    try {
        draw_quad();
        ADD_FAILURE() << "no exception";
    } catch (error const& e) {
        // The draw names the first attribute the program cannot locate.
        EXPECT_STREQ(e.what(), "Invalid vertex attribute name: missing");
    }
    EXPECT_FALSE(array_enabled(location));
}

TEST_F(Draw, RefusesToDrawWithoutBoundBuffers) {
    // A buffer deleted while bound (as when a script finalizes it) leaves its target with none.
    auto bound_then_deleted = [&](buffer_object::target target) {
        auto doomed = make_ptr<buffer_object>(target, buffer_object::usage::STATIC, buffer());
        context->use(doomed);
    };
    auto target = offscreen(4, 4);
    use_all();
    bound_then_deleted(buffer_object::target::ELEMENT_ARRAY);
    try {
        draw_quad();
        ADD_FAILURE() << "no exception";
    } catch (error const& e) {
        EXPECT_STREQ(e.what(), "Cannot draw: no element array buffer is bound.");
    }
    context->use(indices);
    bound_then_deleted(buffer_object::target::ARRAY);
    try {
        draw_quad();
        ADD_FAILURE() << "no exception";
    } catch (error const& e) {
        EXPECT_STREQ(e.what(), "Cannot draw: no array buffer is bound.");
    }
    context->use(quad);
    uniforms->set("tint", make_ptr<vec_t<float, 4>>(0.0f, 1.0f, 0.0f, 1.0f));
    draw_quad();  // bound again: fine
    EXPECT_EQ(pixel(2, 2, 4), (test::rgba{0, 255, 0, 255}));
}

TEST_F(Draw, NullProgramLeavesNoCurrentProgram) {
    use_all();
    // The refused use leaves no program current, so the next draw throws as well.
    EXPECT_THROW(context->use(ptr<program>()), invalid_ptr);
    EXPECT_THROW(draw_quad(), invalid_ptr);
    context->use(shaders);
    // A null attribute list is taken by use and refused only at draw.
    context->use(ptr<vertex_attr_list>());
    EXPECT_THROW(draw_quad(), invalid_ptr);
}

TEST_F(Draw, EmptyListAndSetDrawWithNoArrayEnabled) {
    // The target starts blue, so any drawn fragment would show as tint.
    auto target = offscreen(4, 4, {0, 0, 255, 255});
    use_all();
    context->use(make_ptr<vertex_attr_list>());
    context->use(make_ptr<uniform_set>());
    draw_quad();  // every vertex at the attribute's default position: nothing visible
    EXPECT_EQ(pixel(1, 1, 4), (test::rgba{0, 0, 255, 255}));
}

TEST_F(Draw, ViewportsFollowTargets) {
    // Making an offscreen target sets the viewport to its size.
    auto target = offscreen(256, 128);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 256);
    EXPECT_EQ(viewport[3], 128);

    SDL_SetWindowSize(win->handle(), 48, 32);
    // Going back to the window binds framebuffer 0 and sets the viewport to the window's current
    // size.
    context->use_default_frame_buffer();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(get_int(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(viewport[2], win->size().x);
    EXPECT_EQ(viewport[3], win->size().y);
    EXPECT_EQ(viewport[2], 48);
}

TEST_F(Draw, BlendAndDepthState) {
    context->blending(false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    context->blending(true);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    using mode = enum render_context::blending_mode;
    using depth = enum render_context::depth_testing_mode;
    // 14 is accepted and sets the source factor to GL_SRC_ALPHA_SATURATE; 15 and -1 below are
    // refused.
    context->blending_mode(mode(14), mode(14));
    EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_SRC_ALPHA_SATURATE);
    context->blending_mode(mode::ONE, mode::ONE_MINUS_CONSTANT_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_DST_RGB), GL_ONE_MINUS_CONSTANT_ALPHA);
    for (auto [source, destination] : {std::pair(15, 0), std::pair(0, 15), std::pair(-1, 0)}) {
        try {
            context->blending_mode(mode(source), mode(destination));
            ADD_FAILURE() << source << ", " << destination;
        } catch (std::invalid_argument const& e) {
            EXPECT_STREQ(e.what(), "Unknown blending mode.");
        }
    }
    // The refused calls changed nothing.
    EXPECT_EQ(get_int(GL_BLEND_SRC_RGB), GL_ONE);  // unchanged

    context->depth_testing(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Depth mode 7 sets GL_ALWAYS; 8 is refused and leaves it in place.
    context->depth_testing_mode(depth(7));
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_THROW(context->depth_testing_mode(depth(8)), std::invalid_argument);
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_ALWAYS);
}

}  // namespace
}  // namespace tov
