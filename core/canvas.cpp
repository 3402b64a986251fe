// Sprites, fonts, text layout and the batched canvas draw.
#include "core/canvas.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include <gsl/span>

namespace tov {

// Sprites and fonts.

sprite::sprite(ptr<tov::texture> texture, mat_t<float, 3, 3> const& transform, vec_t<float, 2> const& size)
    : uv(make_ptr<rect_t<float, 2>>(vec_t<float, 2>(0.0f, 0.0f), vec_t<float, 2>(1.0f, 1.0f))),
      color(make_ptr<vec_t<float, 4>>(1.0f, 1.0f, 1.0f, 1.0f)),
      size(make_ptr<vec_t<float, 2>>(size)),
      transform(make_ptr<mat_t<float, 3, 3>>(transform)),
      texture_(std::move(texture)) {}

// The second id is shifted inside 32 bits, so its bits above 16 are lost: for pair (65, 86), 86 <<
// 16 = 5636096, XOR 65 gives 5636161.
std::size_t font::KerningPairHash::operator()(std::pair<std::uint32_t, std::uint32_t> const& pair) const noexcept {
    return std::size_t(std::uint32_t(pair.second << 16) ^ pair.first);
}

void font::add_page(ptr<image> page_image) { pages.push_back(make_ptr<tov::texture>(*page_image)); }

void font::add_char(std::uint32_t const& id, std::uint64_t const& page, rect_t<float, 2> const& uv,
                    vec_t<int, 2> const& size, vec_t<int, 2> const& offset, int xadvance) {
    // try_emplace leaves an existing record untouched; the page is not checked here but when text
    // is laid out.
    chars.try_emplace(id, CharInfo{page, uv, size, offset, xadvance});
}

void font::add_kerning_pair(std::uint32_t const& first, std::uint32_t const& second, int amount) {
    kerning.try_emplace(std::pair(first, second), amount);
}

// Shaders.

char const* const CANVAS_VERTEX_SHADER = R"(
attribute vec2 attrVertexPosition;
attribute vec4 attrColor;
attribute vec2 attrTexCoord;
attribute mat3 attrTransform;

uniform mat4 uProj;
uniform vec2 uCanvasScale;

varying vec2 varTexCoord;
varying vec4 varColor;

mat3 scale(vec2 s) {
    return mat3(s.x, 0.0, 0.0,
                0.0, s.y, 0.0,
                0.0, 0.0, 1.0);
}

void main() {
    vec3 pos = scale(uCanvasScale) * attrTransform * vec3(attrVertexPosition.x, attrVertexPosition.y, 1.0);
    gl_Position = uProj * vec4(pos.x, pos.y, pos.z, 1.0);
    varTexCoord = attrTexCoord;
    varColor = attrColor;
}
)";

char const* const CANVAS_FRAGMENT_SHADER = R"(
precision mediump float;

varying vec2 varTexCoord;
varying vec4 varColor;

uniform sampler2D uTex;

void main() {
    gl_FragColor = varColor * texture2D(uTex, varTexCoord);
}
)";

// Text layout.

std::vector<ptr<sprite>> layout_text(std::string_view text, mat_t<float, 3, 3> const& transform,
                                     vec_t<float, 4> const& color, font const& glyphs, float size) {
    // Font pixels to canvas units: size 32 with line height 16 gives s = 2, so a glyph 8 pixels
    // wide is drawn 16 units wide.
    float const s = size / float(glyphs.line_height);
    float x = 0.0f, y = 0.0f;
    std::vector<ptr<sprite>> result;
    for (std::size_t p = 0; p < text.size(); ++p) {
        // Bytes are character ids 0 to 255; there is no character decoding.
        std::uint32_t const id = static_cast<unsigned char>(text[p]);
        // A newline moves down by `size` itself, not by scaled font pixels, and draws nothing.
        if (id == '\n') {
            x = 0.0f;
            y += size;
            continue;
        }
        auto glyph = glyphs.chars.find(id);
        if (glyph == glyphs.chars.end())
            glyph = glyphs.chars.find(std::uint32_t('?'));
        // With neither the glyph nor '?' present, this throws the out_of_range that a failed map
        // at() would.
        if (glyph == glyphs.chars.end())
            throw std::out_of_range("unordered_map::at");
        font::CharInfo const& g = glyph->second;
        // Checked before any sprite of this glyph is made, since pages[g.page] below is unchecked.
        if (g.page >= glyphs.pages.size())
            throw range_error("Glyph of character " + std::to_string(id) + " names page " + std::to_string(g.page) +
                              ", but the font has " + std::to_string(glyphs.pages.size()) + " pages.");

        // Kerning looks up the raw previous byte, even a newline or a byte drawn as '?', and
        // shifts the pen before this glyph is placed.
        if (p > 0) {
            std::uint32_t const previous = static_cast<unsigned char>(text[p - 1]);
            auto pair = glyphs.kerning.find(std::pair(previous, id));
            if (pair != glyphs.kerning.end())
                x += float(pair->second) * s;
        }

        // Offsets are scaled with the glyph: pen x = 10, offset (1, -2) and s = 2 place it at (12,
        // y - 4).
        vec_t<float, 2> const place(x + float(g.offset.x) * s, y + float(g.offset.y) * s);
        vec_t<float, 2> const extent(float(g.size.x) * s, float(g.size.y) * s);
        auto glyph_sprite = make_ptr<sprite>(glyphs.pages[g.page], transform * translate(place), extent);
        glyph_sprite->uv = make_ptr<rect_t<float, 2>>(g.uv);
        glyph_sprite->color = make_ptr<vec_t<float, 4>>(color);
        result.push_back(std::move(glyph_sprite));

        // The pen advances after the glyph, so kerning for the next byte is added on top of this
        // advance.
        x += float(g.xadvance) * s;
    }
    return result;
}

// Canvas.

canvas::canvas(ptr<render_context> context_, ptr<vec_t<float, 2>> size_)
    : scale(make_ptr<vec_t<float, 2>>(1.0f, 1.0f)),
      context(std::move(context_)),
      size(make_ptr<vec_t<float, 2>>(*size_)) {
    {
        // The shaders live in this block only, so they are released once the program has been
        // built from them.
        shader fragment(shader::type::FRAGMENT, CANVAS_FRAGMENT_SHADER);
        shader vertex(shader::type::VERTEX, CANVAS_VERTEX_SHADER);
        shader_program = make_ptr<program>(vertex, fragment);
    }
    vertex_data = make_ptr<buffer>();
    index_data = make_ptr<buffer>();
    vertex_buffer = make_ptr<buffer_object>();
    index_buffer = make_ptr<buffer_object>();
    attributes = make_ptr<vertex_attr_list>();
    // This order must match the vertex layout written by append_quad: 2 + 4 + 2 + 9 floats, 68
    // bytes, which is vertex_size.
    attributes->push(vertex_attr("attrVertexPosition", vertex_attr::type::VEC2));
    attributes->push(vertex_attr("attrColor", vertex_attr::type::VEC4));
    attributes->push(vertex_attr("attrTexCoord", vertex_attr::type::VEC2));
    attributes->push(vertex_attr("attrTransform", vertex_attr::type::MAT3));
    uniforms = make_ptr<uniform_set>();
}

// One sprite goes through the range overload as a one-element range.
void canvas::draw(ptr<sprite> one) {
    ptr<sprite>* first = &one;
    draw(first, first + 1);
}

void canvas::print(std::string_view text, mat_t<float, 3, 3> const& transform, vec_t<float, 4> const& color,
                   font const& glyphs, float size_) {
    auto sprites = layout_text(text, transform, color, glyphs, size_);
    draw(sprites.begin(), sprites.end());
}

// Each quad takes 12 bytes, six 16-bit indices. Quad 2 adds 8, 9, 10, 8, 10, 11: two triangles
// sharing the 8 to 10 diagonal. Quads beyond 16383 would wrap in 16 bits; max_batch keeps a batch
// within range.
void canvas::updateIndexBuffer(std::uint64_t quads) {
    buffer& indices = *index_data;
    std::uint64_t present = indices.size() / 12;
    if (quads <= present)
        return;
    indices.reserve(quads * 12);
    for (std::uint64_t q = present; q < quads; ++q) {
        auto v = std::uint16_t(4 * q);
        std::uint16_t const quad[6] = {v, std::uint16_t(v + 1), std::uint16_t(v + 2),
                                       v, std::uint16_t(v + 2), std::uint16_t(v + 3)};
        indices.push(gsl::span<std::uint16_t const>(quad));
    }
}

namespace {

// 68 / 4 gives 17 floats per vertex.
constexpr std::size_t floats_per_vertex = canvas::vertex_size / sizeof(float);
static_assert(sizeof(vec_t<float, 4>) == 4 * sizeof(float) && sizeof(mat_t<float, 3, 3>) == 9 * sizeof(float));

// Appends the four corners of a sprite: position, colour, texture coordinate, transform.
void append_quad(buffer& vertices, sprite const& s) {
    rect_t<float, 2> const& uv = *s.uv;
    vec_t<float, 2> const& a = *uv.a;
    vec_t<float, 2> const& b = *uv.b;
    vec_t<float, 2> const& extent = *s.size;
    mat_t<float, 3, 3> const& transform = *s.transform;
    vec_t<float, 4> const& color = *s.color;

    float quad[4 * floats_per_vertex];
    // The quad's top-left corner sits at the sprite origin and shows uv corner a; the opposite
    // corner at `extent` shows b.
    float const corners[4][4] = {
        {0.0f, 0.0f, a.x, a.y},
        {extent.x, 0.0f, b.x, a.y},
        {extent.x, extent.y, b.x, b.y},
        {0.0f, extent.y, a.x, b.y},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        float* v = quad + i * floats_per_vertex;
        v[0] = corners[i][0];
        v[1] = corners[i][1];
        std::memcpy(v + 2, color.data(), 4 * sizeof(float));
        v[6] = corners[i][2];
        v[7] = corners[i][3];
        std::memcpy(v + 8, transform.data(), 9 * sizeof(float));
    }
    vertices.push(gsl::span<float const>(quad));
}

}  // namespace

void canvas::draw_sprites(std::vector<ptr<sprite>> const& sprites) {
    context.get();  // a canvas without a context fails before anything is drawn

    // The texture object of every sprite, found before anything is drawn: a null sprite or
    // texture fails the whole call.
    struct entry {
        tov::texture const* key;
        sprite const* item;
    };
    std::vector<entry> order;
    order.reserve(sprites.size());
    for (auto const& handle : sprites) {
        sprite const& s = *handle;
        order.push_back({s.texture_.get(), &s});
    }
    // Sprites sharing a texture become neighbours; among them the caller's order is kept.
    auto by_texture = [](entry const& l, entry const& r) { return std::less<>()(l.key, r.key); };
    // Sorting compares texture addresses, so the order of the batches follows memory addresses,
    // not the caller's order; sorting is skipped when the entries are already grouped or there are
    // at most two.
    if (order.size() > 2 && !std::is_sorted(order.begin(), order.end(), by_texture))
        std::stable_sort(order.begin(), order.end(), by_texture);

    buffer& vertices = *vertex_data;
    index_data.get();  // checked now, used by the flushes
    uniform_set& set = *uniforms;
    vertices.clear();

    vec_t<float, 2> const& extent = *size;
    set.set("uProj", make_ptr<mat_t<float, 4, 4>>(ortho(0.0f, extent.x, extent.y, 0.0f, -1.0f, 1.0f)));
    set.set("uCanvasScale", scale);

    // Room for one batch: 100 sprites reserve 100 * 4 * 68 = 27200 bytes.
    vertices.reserve(std::min(order.size(), max_batch) * 4 * vertex_size);
    std::size_t quads = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        append_quad(vertices, *order[i].item);
        ++quads;
        bool const last = i + 1 == order.size();
        // A batch ends at the last sprite, at a texture change, or at max_batch quads: 20000
        // sprites on one texture draw as batches of 16384 and 3616.
        if (last || order[i + 1].key != order[i].key || quads == max_batch) {
            flush(order[i].item->texture_, quads);
            quads = 0;
        }
    }
}

void canvas::flush(ptr<tov::texture> const& batch_texture, std::size_t quads) {
    render_context& ctx = *context;
    // Each batch indexes from vertex 0, so the index data needed is a prefix covering this batch's
    // quads.
    updateIndexBuffer(quads);
    // The whole vertex data is uploaded for every batch; it holds only this batch's quads.
    vertex_buffer->upload(buffer_object::target::ARRAY, buffer_object::usage::STATIC, *vertex_data);
    if (index_data->size() > uploaded_index_bytes) {
        index_buffer->upload(buffer_object::target::ELEMENT_ARRAY, buffer_object::usage::STATIC, *index_data);
        uploaded_index_bytes = index_data->size();
    }
    uniforms->set("uTex", batch_texture);

    ctx.use(shader_program);
    ctx.use(index_buffer);
    ctx.use(vertex_buffer);
    ctx.use(attributes);
    ctx.use(uniforms);
    ctx.draw(render_context::primitive_type::TRIANGLES, render_context::index_type::UNSIGNED_SHORT, 6 * quads);
    if (batch_observer)
        batch_observer({*batch_texture, *vertex_data, *index_data, 6 * quads});
    // Cleared so the next batch's quads start again at vertex 0, as its indices assume.
    vertex_data->clear();
}

}  // namespace tov
