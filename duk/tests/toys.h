// Toy native types for the binding tests: small value classes, a move-only resource, and a
// counter of live objects to see exactly when records destroy what they hold.
#pragma once

#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/ptr.h"

namespace toy {

struct live {
    static inline int count = 0;
    live() { ++count; }
    live(live const&) { ++count; }
    live(live&&) noexcept { ++count; }
    live& operator=(live const&) = default;
    ~live() { --count; }
};

struct vec3 : live {
    vec3() = default;
    vec3(double x, double y, double z) : x(x), y(y), z(z) {}
    double x = 0, y = 0, z = 0;
    double dot(vec3 const& o) const { return x * o.x + y * o.y + z * o.z; }
    double get(unsigned int i) const {
        if (i > 2)
            throw tov::range_error("Out-of-bounds vector access.");
        return i == 0 ? x : i == 1 ? y : z;
    }
};

struct vec2 {
    double x = 0, y = 0;
};

// Copyable, but marked as refusing clone (as the engine's font is).
struct glyphs {
    int count = 0;
};

// Move-only: clone refuses it by itself.
struct resource : live {
    resource() = default;
    resource(resource&&) = default;
    resource(resource const&) = delete;
    int id = 7;
};

// Holds a handle member, like a rectangle's corners.
struct segment {
    tov::ptr<vec3> a;
    tov::ptr<vec3> b;
};

enum class mode { read = 1, write = 2, negative = -5 };

}  // namespace toy

template <>
struct duk::is_cloneable<toy::glyphs> : std::false_type {};
