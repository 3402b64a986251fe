// The sprite stress benchmark ("bunnymark") in C++ on the engine library: the twin of
// bunnymark.js, with the same rule, the same random sequence and the same checksum, so that the
// script version's frame time can be compared with what the engine itself needs.
//
// Usage: bunnymark_native N SIZE FRAMES WARMUP SEED
// Prints one line: "bunnymark side=native n=... update_ms=... draw_ms=... present_ms=... checksum=...".
// Like the host, it applies the host's allocator settings at start-up.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "core/canvas.h"
#include "core/image.h"
#include "core/render_context.h"
#include "core/tovra.h"
#include "core/window.h"
#include "host/allocator.h"

namespace {

using namespace tov;
using clock_type = std::chrono::steady_clock;

// Bounds are measured in pixels. A sprite's top-left corner stays within 0..width-size and
// 0..height-size, so with SIZE 32 it ranges over 0..768 by 0..568.
constexpr int width = 800, height = 600;
constexpr double gravity = 0.5;

// The script's generator: x = (x * 1664525 + 1013904223) mod 2^32, as a fraction of 2^32.
struct random_sequence {
    // The seed is the first state. Unsigned overflow gives the mod 2^32 for free, so from state 0
    // next() yields 1013904223 / 2^32 ≈ 0.236, always in [0, 1).
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state) / 4294967296.0;
    }
};

// Builds a size×size RGBA gradient: red and alpha are 255, green follows x and blue follows y.
// With size 32 and x=16, green is floor(16·255/32) = floor(127.5) = 127.
ptr<texture> make_texture(int size) {
    buffer pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (double c : {255.0, std::floor(x * 255.0 / size), std::floor(y * 255.0 / size), 255.0})
                pixels.push(std::uint8_t(c));
    return make_ptr<texture>(image(image_info(image_format::RGBA, std::uint32_t(size), std::uint32_t(size)), pixels));
}

// Velocity is in pixels per frame. `item` is the same handle held in `sprites`, so writing its
// transform moves what the canvas draws.
struct bunny {
    double x, y, vx, vy;
    ptr<sprite> item;
};

double milliseconds(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int run(int n, int size, int frames, int warmup, std::uint32_t seed) {
    auto win = make_ptr<window>("bunnymark", vec_t<int, 2>(0, 0), vec_t<int, 2>(width, height),
                                window::options::OPENGL | window::options::SHOWN);
    auto context = make_ptr<render_context>(win);
    auto board = make_ptr<canvas>(context, make_ptr<vec_t<float, 2>>(float(width), float(height)));
    auto tex = make_texture(size);
    vec_t<float, 4> const background(0.1f, 0.1f, 0.15f, 1.0f);
    double const max_x = width - size, max_y = height - size;
    // Each bunny takes four draws from the sequence, in the order x, y, vx, vy. The update loop
    // keeps drawing from it, so the final checksum depends on this exact order.
    random_sequence random{seed};

    std::vector<bunny> bunnies;
    std::vector<ptr<sprite>> sprites;
    for (int i = 0; i < n; ++i) {
        double x = random.next() * max_x;
        double y = random.next() * max_y;
        double vx = random.next() * 10 - 5;
        double vy = random.next() * 10 - 5;
        auto s = make_ptr<sprite>(tex, translate(vec_t<float, 2>(float(x), float(y))),
                                  vec_t<float, 2>(float(size), float(size)));
        sprites.push_back(s);
        bunnies.push_back({x, y, vx, vy, s});
    }

    double update_ms = 0, draw_ms = 0, present_ms = 0;
    // Warm-up frames do all the work but are left out of the totals.
    for (int frame = 0; frame < warmup + frames; ++frame) {
        // The event queue is drained before each frame. A quit returns 1 without printing a result
        // line.
        for (auto e = poll_event(); !std::holds_alternative<std::nullptr_t>(*e); e = poll_event())
            if (std::holds_alternative<ptr<quit_event>>(*e))
                return 1;
        auto t0 = clock_type::now();
        for (bunny& b : bunnies) {
            b.x += b.vx;
            b.y += b.vy;
            b.vy += gravity;
            if (b.x > max_x) {
                b.vx = -b.vx;
                b.x = max_x;
            } else if (b.x < 0) {
                b.vx = -b.vx;
                b.x = 0;
            }
            // At the floor, vertical speed flips and keeps 85%, so vy=10 becomes -8.5. With
            // probability one half it also gets an extra upward kick of up to 6.
            if (b.y > max_y) {
                b.vy *= -0.85;
                b.y = max_y;
                // Short-circuit matters here: the second draw happens only when the first exceeds
                // 0.5. So each floor hit consumes one or two values.
                if (random.next() > 0.5)
                    b.vy -= random.next() * 6;
            } else if (b.y < 0) {
                // At the ceiling, vertical speed is zeroed rather than reflected.
                b.vy = 0;
                b.y = 0;
            }
            // Entries (0,2) and (1,2) of the 3×3 matrix hold the translation set by translate().
            mat_t<float, 3, 3>& t = *b.item->transform;
            t(0, 2) = float(b.x);
            t(1, 2) = float(b.y);
        }
        auto t1 = clock_type::now();
        context->clear(background);
        board->draw(sprites.begin(), sprites.end());
        auto t2 = clock_type::now();
        win->redraw();
        auto t3 = clock_type::now();
        // Each printed figure is the sum over the timed frames divided by FRAMES, giving
        // milliseconds per frame.
        if (frame >= warmup) {
            update_ms += milliseconds(t1 - t0);
            draw_ms += milliseconds(t2 - t1);
            present_ms += milliseconds(t3 - t2);
        }
    }

    // Summing the final positions checks that both sides followed the same trajectory. Printing
    // with %.17g keeps every bit of the double.
    double checksum = 0;
    for (bunny const& b : bunnies)
        checksum += b.x + b.y;
    std::printf(
        "bunnymark side=native mode=native n=%d size=%d frames=%d update_ms=%.6f draw_ms=%.6f "
        "present_ms=%.6f checksum=%.17g\n",
        n, size, frames, update_ms / frames, draw_ms / frames, present_ms / frames, checksum);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "Usage: %s N SIZE FRAMES WARMUP SEED\n", argv[0]);
        return 2;
    }
    // Runs before the window or any sprite is created, so every allocation of the run uses these
    // settings.
    tovjs::configureAllocator();
    try {
        return run(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                   std::uint32_t(std::strtoul(argv[5], nullptr, 10)));
    } catch (std::exception const& e) {
        std::fprintf(stderr, "bunnymark: %s\n", e.what());
        return 1;
    }
}
