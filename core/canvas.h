// The batched 2D canvas with the two things it draws: sprites (textured, tinted, transformed quads)
// and bitmap fonts (page textures, glyph records and kerning amounts), from which `print` makes
// one sprite per byte of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/buffer.h"
#include "core/buffer_object.h"
#include "core/error.h"
#include "core/image.h"
#include "core/mat.h"
#include "core/program.h"
#include "core/ptr.h"
#include "core/rect.h"
#include "core/render_context.h"
#include "core/texture.h"
#include "core/uniform_set.h"
#include "core/vec.h"
#include "core/vertex_attr_list.h"

namespace tov {

class canvas;

// A quad of `size` canvas units placed by `transform`, tinted by `color` and showing the `uv`
// rectangle of its texture. Copies share all five members.
class TOV_API sprite {
public:
    // uv covers the whole texture and the colour is opaque white; the texture is not checked (the
    // canvas rejects a null one when drawing).
    sprite(ptr<tov::texture> texture, mat_t<float, 3, 3> const& transform, vec_t<float, 2> const& size);

    ptr<tov::texture> texture() const { return texture_; }
    void texture(ptr<tov::texture> replacement) { texture_ = std::move(replacement); }

    ptr<rect_t<float, 2>> uv;
    ptr<vec_t<float, 4>> color;
    ptr<vec_t<float, 2>> size;
    ptr<mat_t<float, 3, 3>> transform;

private:
    friend class canvas;
    ptr<tov::texture> texture_;
};

// A bitmap font. Character ids are 32-bit; metrics are in font pixels.
class TOV_API font {
public:
    struct CharInfo {
        std::uint64_t page;
        rect_t<float, 2> uv;  // texture rectangle, corners shared with the rectangle given to add_char
        vec_t<int, 2> size;
        vec_t<int, 2> offset;  // of the quad's top-left corner from the pen, y downward
        std::int32_t xadvance;
    };

    // ((second << 16) XOR first) in 32-bit arithmetic: modules that rebuild a font's kerning map
    // must hash exactly like this.
    struct TOV_API KerningPairHash {
        std::size_t operator()(std::pair<std::uint32_t, std::uint32_t> const& pair) const noexcept;
    };

    // Builds a texture from the image and appends it as the next page.
    void add_page(ptr<image> page_image);
    // The first record of an id stays; later calls for it change nothing.
    void add_char(std::uint32_t const& id, std::uint64_t const& page, rect_t<float, 2> const& uv,
                  vec_t<int, 2> const& size, vec_t<int, 2> const& offset, int xadvance);
    // The first amount of a pair stays.
    void add_kerning_pair(std::uint32_t const& first, std::uint32_t const& second, int amount);

    std::int32_t line_height = 0;
    std::vector<ptr<tov::texture>> pages;
    std::unordered_map<std::uint32_t, CharInfo> chars;
    std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, int, KerningPairHash> kerning;
};

// The canvas's own shaders (GLSL ES 1.00).
TOV_API extern char const* const CANVAS_VERTEX_SHADER;
TOV_API extern char const* const CANVAS_FRAGMENT_SHADER;

// Lays text out as one glyph sprite per byte, as `print` draws it: the pen starts at (0, 0),
// glyphs are scaled by size / line height, a newline byte starts a new line `size` lower, missing
// glyphs use '?', and kerning applies between neighbouring bytes.
TOV_API std::vector<ptr<sprite>> layout_text(std::string_view text, mat_t<float, 3, 3> const& transform,
                                             vec_t<float, 4> const& color, font const& glyphs, float size);

class TOV_API canvas {
public:
    // Sprites per draw call: the indices are 16-bit, so a batch addresses at most 65536 vertices.
    static constexpr std::size_t max_batch = 16384;
    static constexpr std::size_t vertex_size = 68;

    // One batch as it is drawn: the texture, the vertex bytes, all index data and the number of
    // indices drawn. Handed to `batch_observer`, which tests use to check the built data.
    struct batch {
        tov::texture const& texture;
        buffer const& vertices;
        buffer const& indices;
        std::uint64_t index_count;
    };

    // Needs the render context's OpenGL context to be current. The size is copied.
    canvas(ptr<render_context> context, ptr<vec_t<float, 2>> size);

    void draw(ptr<sprite> one);

    // Draws the sprites of a range, one indexed draw per run of sprites sharing a texture object
    // after sorting them by texture (the caller's order is kept for one or two sprites).
    template <typename It>
    void draw(It first, It last) {
        if (first == last)
            return;
        std::vector<ptr<sprite>> sprites;
        for (; first != last; ++first)
            sprites.push_back(*first);
        draw_sprites(sprites);
    }

    void print(std::string_view text, mat_t<float, 3, 3> const& transform, vec_t<float, 4> const& color,
               font const& glyphs, float size);

    // Grows the index data to cover `quads` quads; it never shrinks.
    void updateIndexBuffer(std::uint64_t quads);

    // Applied around the canvas origin after every sprite's transform.
    ptr<vec_t<float, 2>> scale;

private:
    void draw_sprites(std::vector<ptr<sprite>> const& sprites);
    void flush(ptr<tov::texture> const& batch_texture, std::size_t quads);

    ptr<render_context> context;
    ptr<vec_t<float, 2>> size;
    ptr<program> shader_program;
    ptr<buffer> vertex_data;
    ptr<buffer> index_data;
    ptr<buffer_object> vertex_buffer;
    ptr<buffer_object> index_buffer;
    ptr<vertex_attr_list> attributes;
    ptr<uniform_set> uniforms;
    // Bytes of index data in the index buffer object. The index data only grows, and a batch
    // uses a prefix of it, so it is uploaded again only when it has grown.
    std::size_t uploaded_index_bytes = 0;

public:
    // Called after each batch is drawn; empty unless a test installs it.
    std::function<void(batch const&)> batch_observer;
};

}  // namespace tov
