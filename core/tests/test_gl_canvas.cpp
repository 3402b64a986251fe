// The 2D canvas, sprites and fonts: built vertex and index data and text layout checked exactly
// through the canvas's batch observer, drawn pixels checked loosely.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/canvas.h"
#include "gl_fixture.h"

namespace tov {
namespace {

// One batch as the observer saw it: the texture's address, copies of the vertex floats and 16-bit
// indices, and how many indices the batch draws.
struct recorded_batch {
    texture const* tex;
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    // Can be smaller than indices.size(), because index data built for a larger earlier batch is
    // kept.
    std::uint64_t index_count;
};

// A 3x3 transform that moves by (x, y).
mat_t<float, 3, 3> at(float x, float y) { return translate(vec_t<float, 2>(x, y)); }

class Canvas : public test::gl_test {
protected:
    void SetUp() override {
        gl_test::SetUp();
        // A 64 by 64 offscreen target, which is why every pixel read passes width 64.
        target = offscreen(64, 64);
        board = make_ptr<canvas>(context, make_ptr<vec_t<float, 2>>(64.0f, 64.0f));
        board->batch_observer = [this](canvas::batch const& b) {
            // Vertex and index data arrive as bytes: a byte count over 4 gives floats and over 2
            // gives 16-bit indices, and the bytes are copied so a record keeps what that batch
            // held.
            recorded_batch r{&b.texture, std::vector<float>(b.vertices.size() / 4),
                             std::vector<std::uint16_t>(b.indices.size() / 2), b.index_count};
            std::memcpy(r.vertices.data(), b.vertices.data(), b.vertices.size());
            std::memcpy(r.indices.data(), b.indices.data(), b.indices.size());
            batches.push_back(std::move(r));
        };
        red = test::solid_texture({255, 0, 0, 255});
        blue = test::solid_texture({0, 0, 255, 255});
    }

    // A sprite w by h moved to (x, y); the defaults give a unit square at the origin.
    ptr<sprite> make_sprite(ptr<texture> t, float x = 0, float y = 0, float w = 1, float h = 1) {
        return make_ptr<sprite>(std::move(t), at(x, y), vec_t<float, 2>(w, h));
    }

    void draw(std::vector<ptr<sprite>> const& sprites) { board->draw(sprites.begin(), sprites.end()); }

    ptr<frame_buffer> target;
    ptr<canvas> board;
    std::vector<recorded_batch> batches;
    ptr<texture> red, blue;
};

TEST_F(Canvas, OneSpriteBuildsOneQuad) {
    board->draw(make_ptr<sprite>(red, mat_t<float, 3, 3>(1.0f), vec_t<float, 2>(32.0f, 16.0f)));
    ASSERT_EQ(batches.size(), 1u);
    auto const& b = batches[0];
    EXPECT_EQ(b.tex, red.get());
    EXPECT_EQ(b.index_count, 6u);
    // Two triangles sharing the diagonal from vertex 0 to vertex 2.
    EXPECT_EQ(b.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    // Each vertex carries 17 floats: position 2, colour 4, texture coordinates 2, then the
    // sprite's 3x3 transform as 9.
    ASSERT_EQ(b.vertices.size(), 4u * 17u);
    // Corners run from the origin through (32, 0), (32, 16) and (0, 16), the sprite's size before
    // its transform, with texture coordinates 0 or 1 to match.
    float const corners[4][4] = {{0, 0, 0, 0}, {32, 0, 1, 0}, {32, 16, 1, 1}, {0, 16, 0, 1}};
    float const identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        float const* v = b.vertices.data() + 17 * i;
        EXPECT_EQ(v[0], corners[i][0]) << i;
        EXPECT_EQ(v[1], corners[i][1]) << i;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(v[2 + c], 1.0f);  // colour
        EXPECT_EQ(v[6], corners[i][2]) << i;
        EXPECT_EQ(v[7], corners[i][3]) << i;
        for (int m = 0; m < 9; ++m)
            EXPECT_EQ(v[8 + m], identity[m]);
    }
}

TEST_F(Canvas, SpriteLandsWhereItsTransformPutsIt) {
    // Covers pixels 16 to 31 across and 8 to 23 down; the checks below sit just inside and just
    // outside those edges.
    auto s = make_sprite(red, 16, 8, 16, 16);
    s->color->y = 1.0f;  // tint has no effect on green: the texture has none
    board->draw(s);
    EXPECT_EQ(pixel(20, 12, 64), (test::rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(16, 8, 64), (test::rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(31, 23, 64), (test::rgba{255, 0, 0, 255}));
    for (auto [x, y] : {std::pair(15, 12), std::pair(32, 12), std::pair(20, 7), std::pair(20, 24)})
        EXPECT_EQ(pixel(x, y, 64), (test::rgba{0, 0, 0, 255})) << x << ", " << y;

    // The canvas scale applies after the sprite's transform, around the origin.
    board->scale->x = 2.0f;
    // At scale 2 the square covers 32 to 63 across and 16 to 47 down, so (40, 20) falls inside it.
    board->scale->y = 2.0f;
    s->color->x = 0.0f;  // now black: the old square disappears ...
    board->draw(s);
    EXPECT_EQ(pixel(40, 20, 64), (test::rgba{0, 0, 0, 255}));
    // Replacing the scale handle works as well; at 0.5 the square covers 8 to 15 across and 4 to
    // 11 down.
    board->scale = make_ptr<vec_t<float, 2>>(0.5f, 0.5f);
    s->color->x = 1.0f;
    board->draw(s);
    EXPECT_EQ(pixel(10, 6, 64), (test::rgba{255, 0, 0, 255}));  // ... and a half-size one appears
    EXPECT_EQ(pixel(7, 6, 64), (test::rgba{0, 0, 0, 255}));
}

TEST_F(Canvas, SpritesBatchByTextureObject) {
    auto a = make_sprite(red), b = make_sprite(blue);
    draw({b, a});  // two sprites keep the caller's order
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].tex, blue.get());
    EXPECT_EQ(batches[1].tex, red.get());

    batches.clear();
    // Three sprites make two batches because sprites are grouped by texture object, not by
    // neighbour: the two red ones give 12 indices, the blue one 6.
    draw({a, b, make_sprite(red)});
    ASSERT_EQ(batches.size(), 2u);
    for (auto const& batch : batches)
        EXPECT_EQ(batch.index_count, batch.tex == red.get() ? 12u : 6u);

    // Two textures made from one image are two objects.
    batches.clear();
    auto picture = test::solid_image({0, 255, 0, 255});
    // The two textures made from one image count as two, and with red that makes three batches.
    draw({make_sprite(make_ptr<texture>(picture)), make_sprite(make_ptr<texture>(picture)), make_sprite(red),
          make_sprite(red)});
    EXPECT_EQ(batches.size(), 3u);
}

TEST_F(Canvas, IndexDataGrowsAndIsReused) {
    std::vector<ptr<sprite>> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(make_sprite(red));
    draw(many);
    draw(std::vector<ptr<sprite>>(many.begin(), many.begin() + 10));
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].index_count, 60u);
    // The index data built for 100 quads is kept, so this batch still holds 600 entries while
    // index_count says only 60 are drawn.
    ASSERT_EQ(batches[1].indices.size(), 600u);  // still 100 quads
    // Quad 99 starts at vertex 4 x 99 = 396; its six indices 396, 397, 398, 396, 398, 399 end at
    // position 599.
    EXPECT_EQ(batches[1].indices[594], 396);
    EXPECT_EQ(batches[1].indices[599], 399);
    // Vertex data, unlike index data, is sized to the sprites of this draw: 10 quads.
    EXPECT_EQ(batches[1].vertices.size(), 10u * 4u * 17u);
}

TEST_F(Canvas, GrownIndexDataReachesTheBufferObject) {
    // One quad's indices first; then three quads, whose indices must all be uploaded.
    draw({make_sprite(red, 0, 0, 4, 4)});
    draw({make_sprite(blue, 0, 0, 4, 4), make_sprite(blue, 20, 0, 4, 4), make_sprite(blue, 40, 0, 4, 4)});
    // The three squares sit at x 0, 20 and 40, so x 2, 22 and 42 lie inside each; all three blue
    // only if the grown indices were uploaded.
    for (int x : {2, 22, 42})
        EXPECT_EQ(pixel(x, 2, 64), (test::rgba{0, 0, 255, 255})) << x;
    // A smaller batch later draws from the indices already there.
    draw({make_sprite(red, 20, 0, 4, 4)});
    // Only the first quad's indices are needed now; red replaces blue at x 22.
    EXPECT_EQ(pixel(22, 2, 64), (test::rgba{255, 0, 0, 255}));
}

TEST_F(Canvas, LargeBatchesAreSplitNotWrapped) {
    std::vector<ptr<sprite>> many;
    for (std::size_t i = 0; i < canvas::max_batch; ++i)
        many.push_back(make_sprite(blue, 0, 0, 1, 1));
    many.push_back(make_sprite(blue, 40, 40, 8, 8));  // quad 16384 of the texture
    draw(many);
    // Indices are 16-bit, so the extra quad starts a second batch instead of overflowing the index
    // values.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].index_count, 6u * canvas::max_batch);
    EXPECT_EQ(batches[1].index_count, 6u);
    // Index 5 of a quad is its vertex 3, so 3 here means the new batch counts vertices from zero
    // again.
    EXPECT_EQ(batches[1].indices[5], 3);  // the second batch starts again at vertex 0
    EXPECT_EQ(pixel(44, 44, 64), (test::rgba{0, 0, 255, 255}));
}

TEST_F(Canvas, NullHandlesFailBeforeAnythingIsDrawn) {
    auto broken = make_sprite(ptr<texture>());
    // The null texture comes last, yet no batch reaches the observer: every handle is checked
    // before drawing starts.
    EXPECT_THROW(draw({make_sprite(red), make_sprite(blue), broken}), invalid_ptr);
    EXPECT_THROW(draw({broken}), invalid_ptr);
    // A null sprite handle is refused the same way.
    EXPECT_THROW(draw({make_sprite(red), ptr<sprite>()}), invalid_ptr);
    EXPECT_TRUE(batches.empty());

    auto no_colour = make_sprite(red);
    no_colour->color = ptr<vec_t<float, 4>>();
    // A null colour handle also throws invalid_ptr.
    EXPECT_THROW(board->draw(no_colour), invalid_ptr);

    draw({});  // an empty range draws nothing
    EXPECT_TRUE(batches.empty());
    draw({make_sprite(red)});  // and the canvas still works
    EXPECT_EQ(batches.size(), 1u);

    // A canvas refuses to be built without a size handle.
    EXPECT_THROW(canvas(context, ptr<vec_t<float, 2>>()), invalid_ptr);
}

TEST(Sprite, MembersAreSharedHandles) {
    vec_t<float, 2> extent(3.0f, 4.0f);
    // extent is taken by value, so changing it afterwards leaves size at 3.
    sprite s(ptr<texture>(), mat_t<float, 3, 3>(1.0f), extent);
    extent.x = 9.0f;
    EXPECT_EQ(s.size->x, 3.0f);
    // Defaults: the uv rectangle's first corner has x 0, its second y 1, and the colour's alpha is
    // 1.
    EXPECT_EQ(s.uv->a->x, 0.0f);
    EXPECT_EQ(s.uv->b->y, 1.0f);
    EXPECT_EQ(s.color->w, 1.0f);

    // Copying a sprite copies its handles, so both share one colour.
    sprite copy = s;
    copy.color->x = 0.25f;
    EXPECT_EQ(s.color->x, 0.25f);
    // Reaching the null texture through texture() throws.
    EXPECT_THROW(s.texture().get(), invalid_ptr);
}

// A font whose glyphs are all on one white page.
class Text : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        // Glyph sizes, offsets and advances are in font units of line_height, so laying out at
        // size 16 scales them by 16 / 32 = 0.5.
        glyphs.line_height = 32;
        glyphs.add_page(make_ptr<image>(test::solid_image({255, 255, 255, 255})));
        // 'A' is 10 by 20, drawn 1 right and 2 down from the pen, and moves the pen 12.
        add('A', {10, 20}, {1, 2}, 12);
        add('B', {8, 20}, {0, 2}, 10);
        // After 'A' (65) the pen moves back 2 before 'B' (66).
        glyphs.add_kerning_pair(65, 66, -2);
    }

    // Every glyph covers its whole page, texture coordinates 0 to 1.
    void add(std::uint32_t id, vec_t<int, 2> size, vec_t<int, 2> offset, int advance, std::uint64_t page = 0) {
        glyphs.add_char(id, page, rect_t<float, 2>(vec_t<float, 2>(0, 0), vec_t<float, 2>(1, 1)), size, offset,
                        advance);
    }

    // Lays text out at the origin in white.
    std::vector<ptr<sprite>> layout(std::string_view text, float size = 16.0f) {
        return layout_text(text, mat_t<float, 3, 3>(1.0f), vec_t<float, 4>(1, 1, 1, 1), glyphs, size);
    }

    // The translation column of the sprite's transform: where its corner lands.
    static vec_t<float, 2> place(ptr<sprite> const& s) { return {(*s->transform)(0, 2), (*s->transform)(1, 2)}; }

    font glyphs;
};

TEST_F(Text, PenAdvancesWithKerning) {
    auto sprites = layout("AB");  // scale 16 / 32
    ASSERT_EQ(sprites.size(), 2u);
    // 'A' lands at its offset times 0.5, (0.5, 1.0), and its 10 by 20 size becomes 5 by 10.
    EXPECT_EQ(place(sprites[0]).x, 0.5f);
    EXPECT_EQ(place(sprites[0]).y, 1.0f);
    EXPECT_EQ(sprites[0]->size->x, 5.0f);
    EXPECT_EQ(sprites[0]->size->y, 10.0f);
    // 'B' starts at (12 - 2) x 0.5 = 5, its own x offset being 0.
    EXPECT_EQ(place(sprites[1]).x, 12 * 0.5f - 1.0f);
    EXPECT_EQ(sprites[1]->texture().get(), glyphs.pages[0].get());

    // The glyph's rectangle corners are shared with the sprites made from it.
    glyphs.chars.at('A').uv.a->x = 0.5f;
    EXPECT_EQ(layout("A")[0]->uv->a->x, 0.5f);
}

TEST_F(Text, NewlinesAndMissingGlyphs) {
    // Kerning is looked up with the newline's code, 10, as the previous character.
    glyphs.add_kerning_pair(10, 66, 4);
    // The newline returns the pen to x 0 and moves it down by the text size, 16.
    auto lines = layout("A\nB");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(place(lines[1]).x, 2.0f);   // kerning of (newline, B) applies
    EXPECT_EQ(place(lines[1]).y, 17.0f);  // size 16, then the glyph's offset 2 x 0.5

    add('?', {4, 4}, {0, 0}, 6);
    // Neither 'C' nor the byte 0xC3 has a glyph, so both fall back to '?': two sprites, each 4 x
    // 0.5 = 2 wide.
    auto fallback = layout("C\xC3");
    ASSERT_EQ(fallback.size(), 2u);
    EXPECT_EQ(fallback[0]->size->x, 2.0f);
    add(0xC3, {30, 30}, {0, 0}, 6);  // bytes above 127 are ids 128 to 255
    // With its own glyph the byte now lays out as 30 x 0.5 = 15 wide.
    EXPECT_EQ(layout("\xC3")[0]->size->x, 15.0f);

    font bare;
    bare.line_height = 10;
    try {
        // Without a '?' glyph, the std::out_of_range from the glyph table's at escapes print.
        board->print("AB", mat_t<float, 3, 3>(1.0f), vec_t<float, 4>(1, 1, 1, 1), bare, 10.0f);
        ADD_FAILURE() << "no exception";
    } catch (std::out_of_range const& e) {
        EXPECT_STREQ(e.what(), "unordered_map::at");
    }
    // An empty text and one of newlines only make no sprites, so no batch is drawn.
    board->print("", mat_t<float, 3, 3>(1.0f), vec_t<float, 4>(1, 1, 1, 1), glyphs, 10.0f);
    board->print("\n\n", mat_t<float, 3, 3>(1.0f), vec_t<float, 4>(1, 1, 1, 1), glyphs, 10.0f);
    EXPECT_TRUE(batches.empty());
}

TEST_F(Text, GlyphPageIsChecked) {
    add('D', {4, 4}, {0, 0}, 6, 3);
    // 'D' names page 3 of a one-page font; layout and print both throw range_error, and nothing is
    // drawn.
    EXPECT_THROW(layout("AD"), range_error);
    EXPECT_THROW(board->print("AD", mat_t<float, 3, 3>(1.0f), vec_t<float, 4>(1, 1, 1, 1), glyphs, 16.0f), range_error);
    EXPECT_TRUE(batches.empty());
}

TEST_F(Text, PrintDrawsWhereTheLayoutSays) {
    // line_height equal to the size gives scale 1, so 'E' covers 16 by 16 pixels from (8, 8) to
    // (23, 23), green through its tint.
    glyphs.line_height = 16;
    add('E', {16, 16}, {0, 0}, 16);
    board->print("E", at(8, 8), vec_t<float, 4>(0, 1, 0, 1), glyphs, 16.0f);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(pixel(16, 16, 64), (test::rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(8, 8, 64), (test::rgba{0, 255, 0, 255}));
    // Just past the right and top edges the target stays black.
    EXPECT_EQ(pixel(24, 16, 64), (test::rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(16, 7, 64), (test::rgba{0, 0, 0, 255}));
}

TEST_F(Text, FontTablesKeepFirstEntries) {
    add('A', {99, 99}, {0, 0}, 99);
    // The second add for 'A' is ignored and its advance stays 12; the second kerning pair below is
    // ignored the same way.
    EXPECT_EQ(glyphs.chars.at('A').xadvance, 12);
    glyphs.add_kerning_pair(65, 66, 5);
    EXPECT_EQ((glyphs.kerning.at({65u, 66u})), -2);

    font::KerningPairHash hash;
    // The expected values equal the second id shifted up 16 bits joined with the first in 32 bits:
    // 86 x 65536 + 65 = 5636161, while 65536 shifted 16 overflows to 0, leaving 1.
    EXPECT_EQ(hash({65u, 86u}), 5636161u);
    EXPECT_EQ(hash({1u, 65536u}), 1u);

    // A null page is refused and the page list keeps its single entry.
    EXPECT_THROW(glyphs.add_page(ptr<image>()), invalid_ptr);
    EXPECT_EQ(glyphs.pages.size(), 1u);
}

}  // namespace
}  // namespace tov
