// Shared setup of the GL tests: a hidden window with its OpenGL ES context (each test process
// opens its own), offscreen targets, solid-colour textures and pixel read-back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/buffer.h"
#include "core/frame_buffer.h"
#include "core/image.h"
#include "core/ptr.h"
#include "core/render_context.h"
#include "core/texture.h"
#include "core/window.h"

namespace tov::test {

using rgba = std::array<std::uint8_t, 4>;

inline ptr<window> make_test_window(int width = 64, int height = 64) {
    return make_ptr<window>("tovra test", vec_t<int, 2>(0, 0), vec_t<int, 2>(width, height),
                            window::options::OPENGL | window::options::HIDDEN);
}

// A width x height image of one colour.
inline image solid_image(rgba colour, unsigned width = 1, unsigned height = 1) {
    buffer bytes;
    for (unsigned i = 0; i < width * height; ++i)
        for (auto c : colour)
            bytes.push(c);
    return image(image_info(image_format::RGBA, width, height), bytes);
}

inline ptr<texture> solid_texture(rgba colour) { return make_ptr<texture>(solid_image(colour)); }

class gl_test : public ::testing::Test {
protected:
    void SetUp() override {
        win = make_test_window();
        context = make_ptr<render_context>(win);
    }

    // An RGBA render target of that size, bound and cleared to `background`.
    ptr<frame_buffer> offscreen(int width, int height, rgba background = {0, 0, 0, 255}) {
        auto colour = make_ptr<texture>(image_info(image_format::RGBA, width, height));
        auto target = make_ptr<frame_buffer>(colour);
        context->use(target);
        context->clear(vec_t<float, 4>(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f,
                                       background[3] / 255.0f));
        return target;
    }

    // The pixel at (x, y) counted from the top-left corner of the bound target of height `height`.
    static rgba pixel(int x, int y, int height) {
        rgba p{};
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    static GLint get_int(GLenum what) {
        GLint value = 0;
        glGetIntegerv(what, &value);
        return value;
    }

    ptr<window> win;
    ptr<render_context> context;
};

}  // namespace tov::test

namespace std {
inline void PrintTo(std::array<std::uint8_t, 4> const& p, std::ostream* os) {
    *os << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << ")";
}
}  // namespace std
