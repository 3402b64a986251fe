// The application window, the clock and render context creation, on a real X display.
#include <string>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "core/buffer_object.h"
#include "core/frame_buffer.h"
#include "core/program.h"
#include "core/render_context.h"
#include "core/shader.h"
#include "core/texture.h"
#include "core/tovra.h"
#include "core/window.h"
#include "gl_fixture.h"

namespace tov {
namespace {

// Getting and setting the title round-trips and the size is what was asked for; move construction
// and move assignment each hand over the SDL handle and leave the source reporting a null handle.
TEST(Window, TitleSizeAndMoves) {
    auto w = test::make_test_window(40, 30);
    EXPECT_EQ(w->title(), "tovra test");
    w->title("renamed");
    EXPECT_EQ(w->title(), "renamed");
    EXPECT_EQ(w->size().x, 40);
    EXPECT_EQ(w->size().y, 30);

    // The handle is saved before the move so the transfer can be checked by pointer identity.
    SDL_Window* handle = w->handle();
    window moved(std::move(*w));
    EXPECT_EQ(moved.handle(), handle);
    EXPECT_EQ(w->handle(), nullptr);
    EXPECT_EQ(w->size().x, 0);  // a moved-from window reports nothing

    // Move assignment onto a window that already has its own hidden SDL window.
    window other("other", vec_t<int, 2>(0, 0), vec_t<int, 2>(8, 8), window::options::HIDDEN);
    other = std::move(moved);
    EXPECT_EQ(other.handle(), handle);
    EXPECT_EQ(moved.handle(), nullptr);
}

TEST(Window, CreationFailureCarriesSdlText) {
    // SDL refuses a window that asks for both Vulkan and OpenGL.
    auto flags = window::options(SDL_WINDOW_VULKAN) | window::options::OPENGL;
    try {
        window w("bad", vec_t<int, 2>(0, 0), vec_t<int, 2>(8, 8), flags);
        FAIL() << "no exception";
    } catch (init_error const& e) {
        std::string text = e.what();
        EXPECT_EQ(text.rfind("Failed to create application window. (SDL error: ", 0), 0u) << text;
        // The bare message with empty parentheses is the shortest allowed, so a longer text proves
        // that SDL supplied some error text.
        EXPECT_GT(text.size(), std::string("Failed to create application window. (SDL error: )").size()) << text;
        EXPECT_EQ(text.back(), ')');
    }
}

TEST(Clock, DelayAdvancesTicks) {
    auto w = test::make_test_window();  // initialises SDL
    // Both values are unsigned, so the difference stays the elapsed time even if the tick counter
    // wraps.
    unsigned before = ticks();
    delay(20);
    // Only a lower bound: the delay can run longer than asked, never shorter.
    EXPECT_GE(ticks() - before, 20u);
}

TEST(RenderContext, CreationFailures) {
    // A null window pointer gives invalid_ptr, not init_error.
    EXPECT_THROW(render_context(ptr<window>()), invalid_ptr);

    // A moved-from window has no SDL window to make a context on.
    auto moved_from = test::make_test_window();
    // The pointer itself stays non-null; only its SDL handle is gone, so this reaches the
    // init_error path below.
    window keep(std::move(*moved_from));
    try {
        render_context context(moved_from);
        ADD_FAILURE() << "no exception";
    } catch (init_error const& e) {
        std::string text = e.what();
        EXPECT_EQ(text.rfind("Failed to create OpenGL context (SDL error: ", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("Failed to create OpenGL context (SDL error: ).").size()) << text;
        // Unlike the window's message, this one ends with ")." rather than ")".
        EXPECT_EQ(text.substr(text.size() - 2), ").");
    }
}

TEST(RenderContext, GlObjectsNeedACurrentContext) {
    // No render context was ever created in this process: nothing may call through GLEW.
    auto w = test::make_test_window();
    // A constructor that succeeds is reported as a failure; an exception of another type escapes
    // and fails the test.
    auto expect_init_error = [](auto make) {
        try {
            make();
            ADD_FAILURE() << "no exception";
        } catch (init_error const& e) {
            EXPECT_NE(std::string(e.what()).find("no current OpenGL context"), std::string::npos) << e.what();
        }
    };
    // Buffers, shaders and textures each refuse construction without a current context.
    expect_init_error([] { buffer_object b; });
    expect_init_error([] { shader s(shader::type::VERTEX, "void main() {}"); });
    expect_init_error([] { texture t(image_info(image_format::RGBA, 1, 1)); });
}

TEST(RenderContext, InitialStateAndMoves) {
    auto w = test::make_test_window();
    auto context = make_ptr<render_context>(w);
    EXPECT_EQ(context->window().get(), w.get());
    // These queries run right after construction, so they read what the context set up: byte
    // alignment for pixel packing and unpacking, and source-alpha blending.
    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_PACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);

    render_context moved(std::move(*context));
    // The moved-from context no longer has a window, so asking for it throws.
    EXPECT_THROW(context->window().get(), invalid_ptr);
    EXPECT_EQ(moved.window().get(), w.get());
    context = ptr<render_context>();  // destroying the moved-from context deletes nothing
    buffer_object still_works;
    // A non-zero buffer name after the reset shows that the moved-to context is still usable.
    EXPECT_NE(still_works.name(), 0u);
}

}  // namespace
}  // namespace tov
