// Canvas draw against a hand-written GLES2 batch of the same sprites, drawn offscreen.
// Run under an X display (tools/with-display.sh build/bin/bench_canvas).
//
// Both sides get the same work: everything that is set up once (program, buffers, index data,
// attribute and uniform locations, the sprites themselves) is made before the timed loop, and
// each iteration reads the same sprite objects through their handles, builds the 68-byte vertices,
// uploads the vertex data (index data stays uploaded), sets the state and issues the draw.
// Compare BM_canvas / BM_hand_batch with the same arguments (sprite count, sprite size in pixels).
//
// Two figures per run: the wall-clock time per iteration (including glFinish, so the software
// rasteriser's own threads count), and "submit_ns/sprite", the CPU time of the calling thread per
// sprite. The 1-pixel runs keep rasterising small, so the second figure is mostly the cost of
// building and submitting the batch (with the driver's vertex processing, which both sides pay).
//
// Instruction counts of the same work, independent of the machine's load: run one benchmark
// under callgrind with the rasteriser on the calling thread and collection limited to the draw,
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --toggle-collect='tov::canvas::draw_sprites*'
//     --toggle-collect='*hand_batch_draw*' bench_canvas --benchmark_filter=BM_canvas/10000/1
//     --benchmark_min_time=0
// and divide by the calls made (BM_canvas draws once more before timing) and the sprite count.
#include <time.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/canvas.h"
#include "core/frame_buffer.h"
#include "core/render_context.h"
#include "core/window.h"

namespace {

using namespace tov;

constexpr int target_size = 512;

double thread_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Runs the timed loop and reports the calling thread's CPU time per sprite beside the wall time.
template <typename Draw>
void measure(benchmark::State& state, std::size_t sprites, Draw&& draw) {
    double cpu = 0;
    for (auto _ : state) {
        double start = thread_cpu_ns();
        draw();
        glFinish();
        cpu += thread_cpu_ns() - start;
    }
    state.counters["sprites/s"] = benchmark::Counter(double(sprites), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["submit_ns/sprite"] = cpu / double(state.iterations()) / double(sprites);
}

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

    // `count` sprites of `size` pixels spread over the target, cycling over `texture_count`
    // textures; made once per combination.
    std::vector<ptr<sprite>> const& sprites(int count, int size, int texture_count) {
        auto& result = made[{count, size, texture_count}];
        if (result.empty()) {
            for (int i = 0; i < count; ++i) {
                float x = float((i * 37) % (target_size - size));
                float y = float((i * 53) % (target_size - size));
                auto s = make_ptr<sprite>(textures[std::size_t(i % texture_count)], translate(vec_t<float, 2>(x, y)),
                                          vec_t<float, 2>(float(size), float(size)));
                s->color->w = 0.8f;
                result.push_back(s);
            }
        }
        return result;
    }

    ptr<window> win;
    ptr<render_context> context;
    ptr<frame_buffer> target;
    ptr<canvas> board;
    std::vector<ptr<texture>> textures;
    std::map<std::tuple<int, int, int>, std::vector<ptr<sprite>>> made;
};

scene& the_scene() {
    static scene s;
    return s;
}

void canvas_draw(benchmark::State& state, int texture_count) {
    scene& s = the_scene();
    auto const& sprites = s.sprites(int(state.range(0)), int(state.range(1)), texture_count);
    s.board->draw(sprites.begin(), sprites.end());  // index data grown before timing, as in a running game
    measure(state, sprites.size(), [&] { s.board->draw(sprites.begin(), sprites.end()); });
}

void BM_canvas(benchmark::State& state) { canvas_draw(state, 1); }
void BM_canvas_4tex(benchmark::State& state) { canvas_draw(state, 4); }

// The same batch written by hand against GLES2: one texture, one vertex buffer refilled per
// iteration, one index buffer filled once, locations looked up once.
struct hand_batch {
    std::vector<ptr<sprite>> const& sprites;
    GLuint program_name, vertex_buffer, index_buffer, texture_name;
    GLint position, color, tex_coord, transform, projection_at, scale_at, texture_at;
    mat_t<float, 4, 4> projection;
    std::vector<float>& vertices;
};

// One iteration's work; not inlined, so that an instruction count can be limited to it.
[[gnu::noinline]] void hand_batch_draw(hand_batch const& h) {
    float* v = h.vertices.data();
    for (auto const& handle : h.sprites) {
        sprite const& sp = *handle;
        vec_t<float, 2> const& a = *sp.uv->a;
        vec_t<float, 2> const& b = *sp.uv->b;
        vec_t<float, 2> const& extent = *sp.size;
        float const corners[4][4] = {
            {0, 0, a.x, a.y}, {extent.x, 0, b.x, a.y}, {extent.x, extent.y, b.x, b.y}, {0, extent.y, a.x, b.y}};
        for (auto const& c : corners) {
            v[0] = c[0];
            v[1] = c[1];
            std::memcpy(v + 2, sp.color->data(), 4 * sizeof(float));
            v[6] = c[2];
            v[7] = c[3];
            std::memcpy(v + 8, sp.transform->data(), 9 * sizeof(float));
            v += 17;
        }
    }
    glUseProgram(h.program_name);
    glBindBuffer(GL_ARRAY_BUFFER, h.vertex_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(h.vertices.size() * 4), h.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, h.index_buffer);
    auto attribute = [](GLint location, int size, int offset) {
        glEnableVertexAttribArray(GLuint(location));
        glVertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, 68,
                              reinterpret_cast<void const*>(std::uintptr_t(offset)));
    };
    attribute(h.position, 2, 0);
    attribute(h.color, 4, 8);
    attribute(h.tex_coord, 2, 24);
    for (int column = 0; column < 3; ++column)
        attribute(h.transform + column, 3, 32 + 12 * column);
    glUniformMatrix4fv(h.projection_at, 1, GL_FALSE, h.projection.data());
    glUniform2f(h.scale_at, 1.0f, 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, h.texture_name);
    glUniform1i(h.texture_at, 0);
    glDrawElements(GL_TRIANGLES, GLsizei(h.sprites.size() * 6), GL_UNSIGNED_SHORT, nullptr);
    for (GLint location : {h.position, h.color, h.tex_coord, h.transform, h.transform + 1, h.transform + 2})
        glDisableVertexAttribArray(GLuint(location));
}

void BM_hand_batch(benchmark::State& state) {
    scene& s = the_scene();
    auto const& sprites = s.sprites(int(state.range(0)), int(state.range(1)), 1);

    shader fragment(shader::type::FRAGMENT, CANVAS_FRAGMENT_SHADER);
    shader vertex(shader::type::VERTEX, CANVAS_VERTEX_SHADER);
    program shaders(vertex, fragment);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    std::vector<std::uint16_t> indices;
    for (std::size_t q = 0; q < sprites.size(); ++q)
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(std::uint16_t(4 * q + std::size_t(k)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    std::vector<float> vertices(sprites.size() * 4 * 17);

    hand_batch const batch{sprites,
                           shaders.name(),
                           buffers[0],
                           buffers[1],
                           detail::InternalTextureId(*s.textures[0]),
                           shaders.getAttributeLocation("attrVertexPosition"),
                           shaders.getAttributeLocation("attrColor"),
                           shaders.getAttributeLocation("attrTexCoord"),
                           shaders.getAttributeLocation("attrTransform"),
                           shaders.getUniformLocation("uProj"),
                           shaders.getUniformLocation("uCanvasScale"),
                           shaders.getUniformLocation("uTex"),
                           ortho(0.0f, float(target_size), float(target_size), 0.0f, -1.0f, 1.0f),
                           vertices};
    measure(state, sprites.size(), [&] { hand_batch_draw(batch); });
    glDeleteBuffers(2, buffers);
}

// Arguments: sprite count, sprite size in pixels.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({10000, 8})->Args({10000, 1})->Args({1000, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_hand_batch)->Apply(sizes);
BENCHMARK(BM_canvas)->Apply(sizes);
BENCHMARK(BM_canvas_4tex)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
