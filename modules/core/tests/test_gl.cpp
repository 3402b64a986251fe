// Rendering through the module in a real window under Xvfb, checked by pixels read back from the
// frame: the canvas drawing one sprite, an array, an iterable, and refusing bad sequences before
// drawing anything. Vectors and matrices are made by small native helpers of the test.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/gl.h"
#include "core/mat.h"
#include "core/vec.h"
#include "duk/detail/type_traits.h"
#include "modules/core/tests/script_heap.h"

namespace {

// Wraps a copy of the value in a new tov::ptr and pushes it through the pointer type's traits, so
// each helper call gives the script a fresh object.
template <typename V>
void pushHandle(duk_context* ctx, V value) {
    duk::detail::type_traits<tov::ptr<V>>::push(ctx, tov::make_ptr<V>(value));
}

// duk_require_number throws a script error for a non-number, including the undefined of a missing
// argument; the double is narrowed to float, as the vector and matrix types hold it.
float number(duk_context* ctx, duk_idx_t i) { return static_cast<float>(duk_require_number(ctx, i)); }

// Each helper reads its arguments at fixed stack indices and returns 1, so the handle pushed last
// becomes the call's result; SetUp installs them as globals before the setup script that calls
// them.
duk_ret_t vec2(duk_context* ctx) {
    pushHandle(ctx, tov::vec_t<float, 2>(number(ctx, 0), number(ctx, 1)));
    return 1;
}
duk_ret_t vec4(duk_context* ctx) {
    pushHandle(ctx, tov::vec_t<float, 4>(number(ctx, 0), number(ctx, 1), number(ctx, 2), number(ctx, 3)));
    return 1;
}
duk_ret_t ivec2(duk_context* ctx) {
    pushHandle(ctx, tov::vec_t<int, 2>(duk_require_int(ctx, 0), duk_require_int(ctx, 1)));
    return 1;
}
// A translation by (x, y): column-major, the offset in the third column.
duk_ret_t translation(duk_context* ctx) {
    tov::mat_t<float, 3, 3> m(1.0f);
    // Indices 6 and 7 are rows 0 and 1 of column 2 (3 × 2 = 6): translation(1, 0) stores 1 and 0
    // there, moving a sprite one canvas unit to the right.
    m.data()[6] = number(ctx, 0);
    m.data()[7] = number(ctx, 1);
    pushHandle(ctx, m);
    return 1;
}

class Rendering : public testing::Test {
protected:
    // Each test gets a new heap and a new hidden window made by the setup script; without a
    // display the test is skipped before anything is created.
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (run under tools/with-display.sh)";
        tovjs::Options options;
        // core.fs is rooted at this directory, so data/atlas.png and data/atlas.json resolve
        // inside the gl scripts of the tests.
        options.projectDirectory = std::string(TOVRA_SOURCE_DIR) + "/modules/core/tests/scripts/gl";
        heap = std::make_unique<CoreHeap>(options);
        struct Helper {
            char const* name;
            duk_c_function f;
            duk_idx_t arguments;
        };
        // The argument count is fixed per helper: Duktape drops extra arguments and fills missing
        // ones with undefined, which the require calls then reject.
        for (Helper h : {Helper{"vec2", vec2, 2}, Helper{"vec4", vec4, 4}, Helper{"ivec2", ivec2, 2},
                         Helper{"translation", translation, 2}}) {
            duk_push_c_function(heap->ctx, h.f, h.arguments);
            duk_put_global_string(heap->ctx, h.name);
        }
        // Leaves w, rc, canvas, atlas, sheet, red, blue and black as globals; with a scale of 32
        // on the 64-pixel canvas one unit spans 32 pixels, so blue, moved by (1, 0), is checked 32
        // pixels right of red.
        ASSERT_EQ(eval(R"(
            var w = new core.Window("rendering", ivec2(0, 0), ivec2(64, 64),
                                    core.Window.Options.OPENGL | core.Window.Options.HIDDEN);
            var rc = new core.RenderContext(w);
            var canvas = new core.Canvas(rc, vec2(64, 64));
            canvas.scale = vec2(32, 32);
            var atlas = new core.Texture(core.loadPNG(core.fs.openFile("data/atlas.png").read()));
            var sheet = new core.SpriteSheet(core.fs.openFile("data/atlas.json").read(), atlas);
            var red = sheet.sprite("red");
            var blue = sheet.sprite("blue");
            blue.transform = translation(1, 0);
            var black = vec4(0, 0, 0, 1);
            "ready")"),
                  "ready");
    }

    std::string eval(std::string const& source) { return heap->eval(source); }

    // The colour at (x, y) counted from the top-left corner, as "r g b".
    std::string pixel(int x, int y) {
        unsigned char rgba[4] = {};
        // GL counts rows from the bottom of the frame, so row y from the top of the 64-pixel
        // window is 63 − y: y = 16 reads GL row 47. Alpha is read but left out of the result.
        glReadPixels(x, 63 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::to_string(rgba[0]) + " " + std::to_string(rgba[1]) + " " + std::to_string(rgba[2]);
    }

    std::unique_ptr<CoreHeap> heap;
};

TEST_F(Rendering, DrawsOneSpriteWhereItsTransformAndTheCanvasScalePutIt) {
    // (8, 16) lies in red's spot, (40, 16) where blue would be, and (8, 48) in the lower half;
    // only the first is red.
    ASSERT_EQ(eval("rc.clear(black); canvas.draw(red); 'drawn'"), "drawn");
    EXPECT_EQ(pixel(8, 16), "255 0 0");
    EXPECT_EQ(pixel(40, 16), "0 0 0");
    EXPECT_EQ(pixel(8, 48), "0 0 0");
}

TEST_F(Rendering, DrawsArraysAndIterables) {
    ASSERT_EQ(eval("rc.clear(black); canvas.draw([red, blue]); 'drawn'"), "drawn");
    EXPECT_EQ(pixel(8, 16), "255 0 0");
    EXPECT_EQ(pixel(40, 16), "0 0 255");

    // A plain object with only Symbol.iterator shows that draw takes any iterable; it yields blue
    // alone, so red's spot stays black after the clear.
    ASSERT_EQ(eval(R"(
        rc.clear(black);
        var sprites = {};
        sprites[Symbol.iterator] = function () {
            var list = [blue], i = 0;
            return { next: function () { return i < list.length ? { done: false, value: list[i++] } : { done: true }; } };
        };
        canvas.draw(sprites);
        'drawn')"),
              "drawn");
    EXPECT_EQ(pixel(8, 16), "0 0 0");
    EXPECT_EQ(pixel(40, 16), "0 0 255");
}

TEST_F(Rendering, RefusesBadSequencesBeforeDrawingAnything) {
    struct Case {
        char const* call;
        char const* error;
    };
    // Red comes first in each bad array, so a draw that began before checking the whole sequence
    // would leave red at (8, 16), which the loop checks after each call.
    for (Case c :
         {Case{"canvas.draw([red, , blue])", "error: Error: invalid array iterator dereference (out of range)"},
          Case{"canvas.draw([red, 5])", "error: Error: accessing invalid or finalized object"},
          Case{"canvas.draw([red, atlas])", "error: Error: invalid type requested"},
          Case{"canvas.draw(5)", "error: TypeError: No matching function overload found."},
          Case{"canvas.draw({})", nullptr}}) {
        ASSERT_EQ(eval("rc.clear(black); 'clear'"), "clear");
        std::string const result = eval(c.call);
        // A null error accepts any message starting with "error: ", the prefix eval gives a thrown
        // error; rfind at position 0 tests only that prefix.
        if (c.error)
            EXPECT_EQ(result, c.error) << c.call;
        else
            EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.call << " gave " << result;
        EXPECT_EQ(pixel(8, 16), "0 0 0") << c.call << " drew";
    }
    ASSERT_EQ(eval("rc.clear(black); canvas.draw([]); 'empty'"), "empty");
    EXPECT_EQ(pixel(8, 16), "0 0 0");
}

TEST_F(Rendering, SharesObjectValuedProperties) {
    // The sheet hands out one sprite per name: a change through one object shows in the next draw.
    ASSERT_EQ(eval("sheet.sprite('red').transform = translation(1, 1); rc.clear(black); canvas.draw(red); 'moved'"),
              "moved");
    // The second lookup moved the same sprite red names, so red now shows in the bottom-right
    // square at (40, 48) instead.
    EXPECT_EQ(pixel(8, 16), "0 0 0");
    EXPECT_EQ(pixel(40, 48), "255 0 0");
    // The canvas scale is shared with the object assigned to it.
    ASSERT_EQ(eval("var s = vec2(16, 16); canvas.scale = s; rc.clear(black); canvas.draw(red); 'scaled'"), "scaled");
    // At scale 16 the same (1, 1) puts red 16 pixels from the top and left, so (20, 20) is red and
    // (40, 48) black.
    EXPECT_EQ(pixel(20, 20), "255 0 0");
    EXPECT_EQ(pixel(40, 48), "0 0 0");
    EXPECT_EQ(eval("try { canvas.scale = atlas; 'assigned' } catch (e) { e.name }"), "TypeError");
    EXPECT_EQ(eval("Object.getPrototypeOf(red.texture) === core.Texture.prototype"), "true");
}

// w.title takes only strings, and rc.window() gives an object for the same window, since a title
// set through it shows on w; finalizing that object returns true yet leaves w usable.
TEST_F(Rendering, WindowAndContextObjects) {
    EXPECT_EQ(eval("w.title"), "rendering");
    EXPECT_EQ(eval("w.title = ''; JSON.stringify(w.title)"), "\"\"");
    EXPECT_EQ(eval("try { w.title = 42; 'assigned' } catch (e) { e.name }"), "TypeError");
    EXPECT_EQ(eval("rc.window().title = 'shared'; w.title"), "shared");
    EXPECT_EQ(eval("try { core.clone(w) } catch (e) { e.message }"), "type not cloneable");
    EXPECT_EQ(eval("try { core.clone(atlas) } catch (e) { e.message }"), "type not cloneable");
    EXPECT_EQ(eval("var w2 = rc.window(); core.finalize(w2) + ' ' + w.title"), "true shared");
    EXPECT_EQ(eval("try { rc.blendingMode(core.RenderContext.BlendingMode.SOURCE_ALPHA, 15) } catch (e) { e.message }"),
              "Unknown blending mode.");
    EXPECT_EQ(eval("try { rc.use(new core.Buffer()) } catch (e) { e.message }"),
              "No matching function overload found.");
    EXPECT_EQ(eval("try { w.relativeMouseMode(1) } catch (e) { e.message }"), "No matching function overload found.");
    EXPECT_EQ(eval("try { sheet.sprite('green') } catch (e) { e.name }"), "Error");
    // Polls at most 100 events until one of type 5 arrives; the check fails if none does within
    // that bound.
    EXPECT_EQ(eval(R"(
        var seen = [];
        for (var i = 0; i < 100; i++) { var e = core.pollEvent(); seen.push(e.type); if (e.type === 5) break; }
        seen[seen.length - 1])"),
              "5");
}

}  // namespace
