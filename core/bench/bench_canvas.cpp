// Canvas throughput against a hand-written GLES2 batch of the same quads, drawn offscreen.
// Run under an X display (tools/with-display.sh build/bin/bench_canvas). Times are wall-clock:
// the software rasteriser works on threads of its own until glFinish returns.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/canvas.h"
#include "core/frame_buffer.h"
#include "core/render_context.h"
#include "core/window.h"

namespace {

using namespace tov;

constexpr int sprite_count = 10000;
constexpr int target_size = 512;

// One window, context, offscreen target and canvas for the whole run.
struct scene {
    scene() {
        win = make_ptr<window>("bench", vec_t<int, 2>(0, 0), vec_t<int, 2>(64, 64),
                               window::options::OPENGL | window::options::HIDDEN);
        context = make_ptr<render_context>(win);
        target = make_ptr<frame_buffer>(make_ptr<texture>(image_info(image_format::RGBA, target_size, target_size)));
        context->use(target);
        board = make_ptr<canvas>(context, make_ptr<vec_t<float, 2>>(float(target_size), float(target_size)));
        for (int i = 0; i < 4; ++i) {
            buffer pixels;
            for (int p = 0; p < 8 * 8; ++p)
                for (std::uint8_t c :
                     {std::uint8_t(60 * i), std::uint8_t(255 - 60 * i), std::uint8_t(128), std::uint8_t(255)})
                    pixels.push(c);
            textures.push_back(make_ptr<texture>(image(image_info(image_format::RGBA, 8, 8), pixels)));
        }
    }

    // 10,000 8 x 8 sprites spread over the target, cycling over `texture_count` textures.
    std::vector<ptr<sprite>> sprites(int texture_count) const {
        std::vector<ptr<sprite>> result;
        for (int i = 0; i < sprite_count; ++i) {
            float x = float((i * 37) % (target_size - 8));
            float y = float((i * 53) % (target_size - 8));
            auto s = make_ptr<sprite>(textures[i % texture_count], translate(vec_t<float, 2>(x, y)),
                                      vec_t<float, 2>(8.0f, 8.0f));
            s->color->w = 0.8f;
            result.push_back(s);
        }
        return result;
    }

    ptr<window> win;
    ptr<render_context> context;
    ptr<frame_buffer> target;
    ptr<canvas> board;
    std::vector<ptr<texture>> textures;
};

scene& the_scene() {
    static scene s;
    return s;
}

void draw_canvas(benchmark::State& state, int texture_count) {
    scene& s = the_scene();
    auto sprites = s.sprites(texture_count);
    for (auto _ : state) {
        s.board->draw(sprites.begin(), sprites.end());
        glFinish();
    }
    state.counters["sprites/s"] =
        benchmark::Counter(double(sprite_count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_canvas_draw_10k(benchmark::State& state) { draw_canvas(state, 1); }
void BM_canvas_draw_10k_4tex(benchmark::State& state) { draw_canvas(state, 4); }

// The same quads (same vertex layout and shaders) built from plain arrays into one vertex
// buffer, with one static index buffer and one draw call.
void BM_raw_gl_10k(benchmark::State& state) {
    scene& s = the_scene();
    struct quad {
        float x, y, w, h;
        float color[4];
        float transform[9];
    };
    std::vector<quad> quads;
    for (auto const& sp : s.sprites(1)) {
        quad q{0, 0, sp->size->x, sp->size->y, {}, {}};
        std::copy(sp->color->data(), sp->color->data() + 4, q.color);
        std::copy(sp->transform->data(), sp->transform->data() + 9, q.transform);
        quads.push_back(q);
    }

    shader fragment(shader::type::FRAGMENT, CANVAS_FRAGMENT_SHADER);
    shader vertex(shader::type::VERTEX, CANVAS_VERTEX_SHADER);
    program shaders(vertex, fragment);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    std::vector<std::uint16_t> indices;
    for (int q = 0; q < sprite_count; ++q)
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(std::uint16_t(4 * q + k));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);

    GLint position = shaders.getAttributeLocation("attrVertexPosition");
    GLint color = shaders.getAttributeLocation("attrColor");
    GLint tex_coord = shaders.getAttributeLocation("attrTexCoord");
    GLint transform = shaders.getAttributeLocation("attrTransform");
    auto projection = ortho(0.0f, float(target_size), float(target_size), 0.0f, -1.0f, 1.0f);
    std::vector<float> vertices(std::size_t(sprite_count) * 4 * 17);

    for (auto _ : state) {
        float* v = vertices.data();
        for (quad const& q : quads) {
            float const corners[4][4] = {{0, 0, 0, 0}, {q.w, 0, 1, 0}, {q.w, q.h, 1, 1}, {0, q.h, 0, 1}};
            for (auto const& c : corners) {
                v[0] = c[0];
                v[1] = c[1];
                std::memcpy(v + 2, q.color, sizeof q.color);
                v[6] = c[2];
                v[7] = c[3];
                std::memcpy(v + 8, q.transform, sizeof q.transform);
                v += 17;
            }
        }
        glUseProgram(shaders.name());
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        auto attribute = [](GLint location, int size, int offset) {
            glEnableVertexAttribArray(GLuint(location));
            glVertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, 68,
                                  reinterpret_cast<void const*>(std::uintptr_t(offset)));
        };
        attribute(position, 2, 0);
        attribute(color, 4, 8);
        attribute(tex_coord, 2, 24);
        for (int column = 0; column < 3; ++column)
            attribute(transform + column, 3, 32 + 12 * column);
        glUniformMatrix4fv(shaders.getUniformLocation("uProj"), 1, GL_FALSE, projection.data());
        glUniform2f(shaders.getUniformLocation("uCanvasScale"), 1.0f, 1.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, detail::InternalTextureId(*s.textures[0]));
        glUniform1i(shaders.getUniformLocation("uTex"), 0);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        for (GLint location : {position, color, tex_coord, transform, transform + 1, transform + 2})
            glDisableVertexAttribArray(GLuint(location));
        glFinish();
    }
    state.counters["sprites/s"] =
        benchmark::Counter(double(sprite_count), benchmark::Counter::kIsIterationInvariantRate);
    glDeleteBuffers(2, buffers);
}

BENCHMARK(BM_raw_gl_10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_canvas_draw_10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_canvas_draw_10k_4tex)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
