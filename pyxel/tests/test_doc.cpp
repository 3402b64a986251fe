// Pyxel Edit documents: the committed fixture read whole (composited image, animation tiles and
// durations, a frame drawn by the canvas), frame choice by index and time, and malformed archives.
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/bucket_limit.h"
#include "core/canvas.h"
#include "core/tests/colliding_keys.h"
#include "core/tests/fixtures.h"
#include "core/tests/gl_fixture.h"
#include "pyxel/doc.h"

namespace tov {
namespace {

using json = nlohmann::json;
using ::testing::HasSubstr;

buffer read_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << path;
    return buffer(bytes);
}

std::string const fixture = TOVRA_SOURCE_DIR "/pyxel/tests/data/walker.pyxel";

class PyxelDoc : public test::gl_test {
protected:
    void SetUp() override {
        gl_test::SetUp();
        walker = make_ptr<pyxel::doc>(read_file(fixture));
    }

    test::rgba image_pixel(unsigned x, unsigned y) const {
        auto const& bytes = walker->image()->data();
        std::size_t const at = (y * 32 + x) * 4;
        return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }

    ptr<pyxel::doc> walker;
};

// Layer 0 is hidden, layer 1 (half opacity) lies over layer 2 (one colour per tile).
TEST_F(PyxelDoc, CompositesVisibleLayersBottomFirst) {
    auto const info = walker->image()->image_info();
    EXPECT_EQ(info->format, image_format::RGBA);
    EXPECT_EQ(info->width, 32u);
    EXPECT_EQ(info->height, 16u);
    EXPECT_EQ(image_pixel(4, 4), (test::rgba{200, 0, 0, 255}));     // tile 0, bottom layer only
    EXPECT_EQ(image_pixel(17, 3), (test::rgba{100, 0, 128, 255}));  // tile 2: blue at 128/255 over red
    EXPECT_EQ(image_pixel(21, 3), (test::rgba{200, 0, 0, 255}));    // tile 2, right half uncovered
    EXPECT_EQ(image_pixel(28, 4), (test::rgba{0, 0, 200, 255}));    // tile 3: the hidden white shows nowhere
    EXPECT_EQ(image_pixel(28, 12), (test::rgba{0, 255, 0, 128}));   // tile 7: green at 128/255 over nothing
}

TEST_F(PyxelDoc, AnimationFramesShowConsecutiveTilesForTheirDurations) {
    struct expected_frame {
        float duration;
        float u0, v0, u1, v1;
    };
    auto check = [&](std::string const& name, std::vector<expected_frame> const& frames) {
        auto a = walker->animation(name);
        ASSERT_EQ(a->frame_count(), frames.size()) << name;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            auto f = a->frame(k);
            EXPECT_EQ(f->duration, frames[k].duration) << name << " " << k;
            sprite const& s = *f->sprite;
            EXPECT_EQ(s.texture().get(), a->frame(0)->sprite->texture().get());
            EXPECT_EQ(s.size->x, 8.0f);
            EXPECT_EQ(s.size->y, 8.0f);
            for (int m = 0; m < 9; ++m)
                EXPECT_EQ(s.transform->data()[m], m % 4 == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(s.uv->a->x, frames[k].u0) << name << " " << k;
            EXPECT_EQ(s.uv->a->y, frames[k].v0) << name << " " << k;
            EXPECT_EQ(s.uv->b->x, frames[k].u1) << name << " " << k;
            EXPECT_EQ(s.uv->b->y, frames[k].v1) << name << " " << k;
        }
    };
    // walk: tiles 1 to 3 at 100 ms x 100%, 50%, 200%; idle: tile 7 (second row) for 250 ms.
    check("walk", {{100, 0.25f, 0, 0.5f, 0.5f}, {50, 0.5f, 0, 0.75f, 0.5f}, {200, 0.75f, 0, 1, 0.5f}});
    check("idle", {{250, 0.75f, 0.5f, 1, 1}});
    EXPECT_NE(walker->animation("walk")->frame(0)->sprite.get(), walker->animation("walk")->frame(1)->sprite.get());
}

TEST_F(PyxelDoc, FrameAtLoopsOverTheTotalDuration) {
    auto walk = walker->animation("walk");  // 100 + 50 + 200 = 350 ms
    struct {
        float time;
        unsigned long long frame;
    } const cases[] = {{0, 0},   {99.5f, 0}, {100, 1}, {149.9f, 1}, {150, 2},
                       {349, 2}, {350, 0},   {450, 1}, {700, 0},    {350 * 1000 + 120, 1}};
    for (auto const& c : cases)
        EXPECT_EQ(walk->frame_at(c.time).get(), walk->frame(c.frame).get()) << c.time;

    // After hours and days of play every millisecond still shows its own frame.
    for (double start : {5 * 3600e3, 12 * 86400e3, 1e15}) {
        int wrong = 0;
        for (long long ms = static_cast<long long>(start); ms < static_cast<long long>(start) + 3500; ++ms) {
            long long const in_loop = ms % 350;
            wrong += walk->frame_at(static_cast<double>(ms)).get() != walk->frame(in_loop < 100   ? 0
                                                                                  : in_loop < 150 ? 1
                                                                                                  : 2)
                                                                          .get();
        }
        EXPECT_EQ(wrong, 0) << "from " << start << " ms";
    }

    // Frames are shared with scripts: a changed duration counts at once.
    walk->frame(0)->duration = 0;
    EXPECT_EQ(walk->frame_at(0).get(), walk->frame(1).get());
    EXPECT_EQ(walk->frame_at(60).get(), walk->frame(2).get());
    EXPECT_EQ(walk->frame_at(250).get(), walk->frame(1).get());  // 250 is the new total
}

TEST_F(PyxelDoc, LookUpsThatFindNothingThrow) {
    auto walk = walker->animation("walk");
    EXPECT_THROW(
        {
            try {
                walker->animation("run");
            } catch (error const& e) {
                EXPECT_STREQ(e.what(), "Animation not found: run.");
                throw;
            }
        },
        error);
    EXPECT_THROW(
        {
            try {
                walk->frame(3);
            } catch (range_error const& e) {
                EXPECT_STREQ(e.what(), "Frame index 3 is out of range: the animation has 3 frames.");
                throw;
            }
        },
        range_error);
    for (float bad : {std::nanf(""), -1.0f, -0.001f, std::numeric_limits<float>::infinity()})
        EXPECT_THROW(walk->frame_at(bad), error) << bad;

    pyxel::animation const empty({});
    EXPECT_EQ(empty.frame_count(), 0u);
    EXPECT_THROW(empty.frame(0), range_error);
    EXPECT_THROW(empty.frame_at(0), error);

    // A total of zero shows the first frame at any time.
    auto still = make_ptr<pyxel::frame>(0.0f, walk->frame(0)->sprite);
    pyxel::animation const frozen({still, make_ptr<pyxel::frame>(0.0f, walk->frame(1)->sprite)});
    EXPECT_EQ(frozen.frame_at(0).get(), still.get());
    EXPECT_EQ(frozen.frame_at(1e9f).get(), still.get());
}

TEST_F(PyxelDoc, CanvasDrawsTheFramesTile) {
    auto target = offscreen(64, 64);
    canvas board(context, make_ptr<vec_t<float, 2>>(64.0f, 64.0f));
    auto second = walker->animation("walk")->frame(1)->sprite;  // tile 2
    *second->transform = translate(vec_t<float, 2>(8, 16));
    board.draw(second);
    EXPECT_EQ(pixel(9, 18, 64), (test::rgba{100, 0, 128, 255}));  // left half: blended blue
    EXPECT_EQ(pixel(14, 22, 64), (test::rgba{200, 0, 0, 255}));   // right half: red
    EXPECT_EQ(pixel(17, 18, 64), (test::rgba{0, 0, 0, 255}));     // past the tile: background
    EXPECT_EQ(pixel(9, 14, 64), (test::rgba{0, 0, 0, 255}));
}

// --- Malformed documents -----------------------------------------------------------------------

// A row of `width` pixels of one colour, as PNG rows without their filter byte.
std::vector<std::string> solid_rows(unsigned width, unsigned height) {
    std::string row;
    for (unsigned x = 0; x < width; ++x)
        row += std::string("\x10\x20\x30\xff", 4);
    return std::vector<std::string>(height, row);
}

// A 16x8 canvas of two 8x8 tiles, one layer, one animation over both tiles.
json small_doc() {
    return json::parse(R"({
        "canvas": {"width": 16, "height": 8, "tileWidth": 8, "tileHeight": 8, "numLayers": 1,
                   "layers": {"0": {"name": "only", "alpha": 255, "hidden": false}}},
        "animations": {"0": {"name": "blink", "baseTile": 0, "length": 2, "frameDuration": 100,
                             "frameDurationMultipliers": [100, 100]}}
    })");
}

buffer archive(std::string const& doc_data, std::string const& layer0 = fixtures::png(16, 8, 8, 6, solid_rows(16, 8))) {
    return fixtures::to_buffer(fixtures::zip({{"docData.json", doc_data}, {"layer0.png", layer0}}));
}

std::string load_error(buffer const& bytes) {
    try {
        pyxel::doc loaded(bytes);
    } catch (error const& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST_F(PyxelDoc, SmallValidDocumentLoads) {
    pyxel::doc const loaded(archive(small_doc().dump()));
    EXPECT_EQ(loaded.animation("blink")->frame_count(), 2u);
    EXPECT_EQ(loaded.image()->data()[0], 0x10);
}

// Animation names chosen to share one hash bucket made loading quadratic and every lookup of them
// walk them all: a bucket takes max_bucket_keys names, and the next new name is refused. Names
// already there crowd nothing, and the first animation of a name wins.
TEST_F(PyxelDoc, AnimationNamesCrowdingOneHashBucketAreRefused) {
    std::vector<std::string> const names = fixtures::colliding_names(max_bucket_keys + 1);
    auto with_names = [](std::vector<std::string> const& list) {
        json d = small_doc();
        json& animations = d["animations"] = json::array();
        for (std::size_t i = 0; i < list.size(); ++i)
            animations.push_back({{"name", list[i]},
                                  {"baseTile", 0},
                                  {"length", i == 0 ? 1 : 2},
                                  {"frameDuration", 100},
                                  {"frameDurationMultipliers", i == 0 ? json{100} : json{100, 100}}});
        return archive(d.dump());
    };
    EXPECT_EQ(load_error(with_names(names)), "Invalid Pyxel document: animation name \"" + names.back() +
                                                 "\" exceeds the limit of 64 names per hash bucket.");

    std::vector<std::string> at_bound(names.begin(), names.end() - 1);
    at_bound.insert(at_bound.end(), names.begin(), names.end() - 1);
    pyxel::doc const loaded(with_names(at_bound));
    EXPECT_EQ(loaded.animation(names[0])->frame_count(), 1u);  // the first of that name
    EXPECT_EQ(loaded.animation(names[1])->frame_count(), 2u);
    EXPECT_THROW(loaded.animation(names.back()), error);
}

TEST_F(PyxelDoc, MalformedFieldsAreNamed) {
    struct malformed {
        std::function<void(json&)> change;
        std::string message;
    };
    auto set = [](char const* pointer, json value) {
        return [pointer, value](json& d) { d[json::json_pointer(pointer)] = value; };
    };
    auto drop = [](char const* parent, char const* key) {
        return [parent, key](json& d) { d[json::json_pointer(parent)].erase(key); };
    };
    std::string const prefix = "Invalid Pyxel document: ";
    std::vector<malformed> const cases = {
        {drop("", "canvas"), "canvas is missing."},
        {set("/canvas", json::array()), "canvas must be an object."},
        {set("/canvas/width", 0), "canvas.width must be a whole number from 1 to 4096, not 0."},
        {set("/canvas/width", 4097), "canvas.width must be a whole number from 1 to 4096, not 4097."},
        {set("/canvas/height", "8"), "canvas.height must be a whole number from 1 to 4096, not \"8\"."},
        {set("/canvas/height", 7.5), "canvas.height must be a whole number from 1 to 4096, not 7.5."},
        {set("/canvas/tileWidth", 0), "canvas.tileWidth must be a whole number from 1 to 16, not 0."},
        {set("/canvas/tileHeight", 9), "canvas.tileHeight must be a whole number from 1 to 8, not 9."},
        {drop("/canvas", "tileHeight"), "canvas.tileHeight is missing."},
        {set("/canvas/numLayers", -1), "canvas.numLayers must be a whole number from 0 to 2147483647, not -1."},
        {set("/canvas/numLayers", 2), "canvas.layers.1 is missing."},
        {set("/canvas/layers", 3), "canvas.layers must be an object or an array."},
        {set("/canvas/layers/0", 3), "canvas.layers.0 must be an object."},
        {set("/canvas/layers/0/alpha", 256), "canvas.layers.0.alpha must be a whole number from 0 to 255, not 256."},
        {set("/canvas/layers/0/hidden", "no"), "canvas.layers.0.hidden must be true or false, not \"no\"."},
        {set("/animations", "walk"), "animations must be an object or an array."},
        {set("/animations/0/name", 5), "animations.0.name must be a string, not 5."},
        {set("/animations/0/baseTile", 2), "animations.0.baseTile must be a whole number from 0 to 1, not 2."},
        {set("/animations/0/baseTile", -1), "animations.0.baseTile must be a whole number from 0 to 1, not -1."},
        {set("/animations/0/length", 3), "animations.0.length must be a whole number from 0 to 2, not 3."},
        {set("/animations/0/length", 18446744073709551615ull),
         "animations.0.length must be a whole number from 0 to 2, not 18446744073709551615."},
        {set("/animations/0/frameDurationMultipliers", json::array({100})),
         "animations.0.frameDurationMultipliers must be an array of 2 numbers, one per frame."},
        {set("/animations/0/frameDurationMultipliers/1", 0),
         "animations.0.frameDurationMultipliers.1 must be a number above zero, not 0."},
        {set("/animations/0/frameDurationMultipliers/0", -50),
         "animations.0.frameDurationMultipliers.0 must be a number above zero, not -50."},
        {set("/animations/0/frameDuration", -1),
         "animations.0.frameDuration must be a number at or above zero, not -1."},
        {set("/animations/0/frameDuration", 1e300),
         "animations.0.frameDurationMultipliers.0 makes a frame duration too large for a number."},
        {drop("/animations/0", "frameDuration"), "animations.0.frameDuration is missing."},
        // Many frames from a few bytes: 1x1 tiles make a 256x256 canvas 65536 tiles.
        {[](json& d) {
             d["canvas"].update({{"width", 256}, {"height", 256}, {"tileWidth", 1}, {"tileHeight", 1}});
             json const long_run = {{"name", "long"},
                                    {"baseTile", 0},
                                    {"length", 40000},
                                    {"frameDuration", 1},
                                    {"frameDurationMultipliers", std::vector<int>(40000, 100)}};
             d["animations"] = json::array({long_run, long_run});
         },
         "the animations have more than 65536 frames in all."},
    };
    for (auto const& c : cases) {
        json d = small_doc();
        c.change(d);
        EXPECT_EQ(load_error(archive(d.dump())), prefix + c.message) << d.dump();
    }
}

TEST_F(PyxelDoc, MalformedArchivesAndLayerImagesAreNamed) {
    std::string const doc_data = small_doc().dump();
    struct malformed {
        buffer bytes;
        std::string message;
    };
    std::vector<malformed> const cases = {
        {buffer(std::string_view("not a zip archive at all")), "Failed to open ZIP handle."},
        {fixtures::to_buffer(fixtures::zip({{"layer0.png", "x"}})), "docData.json: Failed to locate ZIP entry."},
        {fixtures::to_buffer(fixtures::zip({{"docData.json", doc_data}})), "layer0.png: Failed to locate ZIP entry."},
        {archive("[1, 2]"), "docData.json must hold a JSON object."},
        {archive(doc_data, fixtures::png(8, 8, 8, 6, solid_rows(8, 8))),
         "layer0.png is 8x8 pixels, but the canvas is 16x8."},
        // The header alone claims a huge image: refused before anything is decoded.
        {archive(doc_data, fixtures::png(100000, 100000, 8, 6, {})),
         "layer0.png is 100000x100000 pixels, but the canvas is 16x8."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(load_error(c.bytes), "Invalid Pyxel document: " + c.message);

    EXPECT_THAT(load_error(archive(doc_data, "\x89PNG but not really")),
                HasSubstr("Invalid Pyxel document: layer0.png: PNG error"));

    // A hidden layer's image is never read.
    json hidden = small_doc();
    hidden["canvas"]["layers"]["0"]["hidden"] = true;
    pyxel::doc const blank(fixtures::to_buffer(fixtures::zip({{"docData.json", hidden.dump()}})));
    EXPECT_EQ(blank.image()->data()[3], 0);
}

// --- Hostile documents -------------------------------------------------------------------------

buffer hostile(std::string const& name) { return read_file(TOVRA_SOURCE_DIR "/pyxel/tests/data/hostile/" + name); }

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(PyxelDoc, TextsThatAreNoJsonAreToldInOurWords) {
    struct {
        std::string text;
        std::string message;
    } const cases[] = {
        {"{\"canvas\": ", "docData.json is not valid JSON: the text ends early, at byte 11."},
        {"", "docData.json is not valid JSON: the text ends early, at byte 0."},
        {"{\"canvas\": x}", "docData.json is not valid JSON: unexpected 'x' at byte 11."},
        {"{} {}", "docData.json is not valid JSON: unexpected '{' at byte 3."},
        {"{\"a\": \"\xff\"}", "docData.json is not valid JSON: unexpected byte 0xFF at byte 7."},
        {"{\"a\": \"x\ny\"}", "docData.json is not valid JSON: unexpected byte 0x0A at byte 8."},
        {"{\"a\": 1e400}", "docData.json is not valid JSON: a number too large for a double ends at byte 10."},
        // Nesting is bounded while parsing: 256 levels are read, one more is refused.
        {nested_arrays(256), "docData.json must hold a JSON object."},
        {nested_arrays(257), "docData.json nests arrays and objects more than 256 levels deep."},
        {"{\"canvas\": {\"width\": " + nested_arrays(100000) + "}}",
         "docData.json nests arrays and objects more than 256 levels deep."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(load_error(archive(c.text)), "Invalid Pyxel document: " + c.message) << c.text.substr(0, 40);
    EXPECT_EQ(load_error(hostile("not_json.pyxel")),
              "Invalid Pyxel document: docData.json is not valid JSON: unexpected ',' at byte 24.");
    EXPECT_EQ(load_error(hostile("deep_nesting.pyxel")),
              "Invalid Pyxel document: docData.json nests arrays and objects more than 256 levels deep.");
}

// A refusal shows a value by its kind and the first 40 bytes of its text, and a key of the
// document by its first 40 bytes: values and keys can be megabytes long.
TEST_F(PyxelDoc, RefusalsShowTheStartOfLongValues) {
    std::string const letters(100000, 'a');
    std::string const forty(40, 'a');
    std::string const accents = "\xc3\xa9" + std::string(37, 'x') + "\xc3\xa9zz";  // byte 40 inside the second é
    struct {
        char const* pointer;
        json value;
        std::string message;
    } const cases[] = {
        {"/canvas/width", json::parse(nested_arrays(200)),
         "canvas.width must be a whole number from 1 to 4096, not an array starting " + std::string(40, '[') + "...."},
        {"/canvas/height", letters,
         "canvas.height must be a whole number from 1 to 4096, not a string starting \"" + std::string(39, 'a') +
             "...."},
        {"/canvas/layers/0/hidden", json({{"key", letters}}),
         "canvas.layers.0.hidden must be true or false, not an object starting {\"key\":\"" + std::string(32, 'a') +
             "...."},
        {"/canvas/layers/0/hidden", json::array({1, "two", nullptr}),
         "canvas.layers.0.hidden must be true or false, not [1,\"two\",null]."},
        {"/animations/0/name", json::array({json::array({7})}), "animations.0.name must be a string, not [[7]]."},
        {"/animations/0/frameDuration", json::array({-1}),
         "animations.0.frameDuration must be a number at or above zero, not [-1]."},
        {"/canvas/tileWidth", forty,
         "canvas.tileWidth must be a whole number from 1 to 16, not a string starting \"" + std::string(39, 'a') +
             "...."},
        {"/canvas/tileWidth", std::string(38, 'a'),
         "canvas.tileWidth must be a whole number from 1 to 16, not \"" + std::string(38, 'a') + "\"."},
    };
    for (auto const& c : cases) {
        json d = small_doc();
        d[json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(load_error(archive(d.dump())), "Invalid Pyxel document: " + c.message) << c.pointer;
    }

    // A long key of the document in a field's path.
    json d = small_doc();
    d["animations"] = {{letters, d["animations"]["0"]}};
    d["animations"][letters].erase("length");
    EXPECT_EQ(load_error(archive(d.dump())), "Invalid Pyxel document: animations." + forty + "....length is missing.");
    d["animations"] = {{accents, d["animations"][letters]}};
    EXPECT_EQ(load_error(archive(d.dump())),
              "Invalid Pyxel document: animations." + accents.substr(0, 39) + "....length is missing.");
}

TEST_F(PyxelDoc, EntriesAreReadUpToTheirLimits) {
    std::string const over = "Invalid Pyxel document: docData.json: ZIP entry exceeds the limit of 4194304 bytes.";
    // A document of exactly 4 MiB is read; one more byte is refused.
    std::string const spaces((4 << 20) - 2, ' ');
    EXPECT_EQ(load_error(archive(spaces + "{}")), "Invalid Pyxel document: canvas is missing.");
    EXPECT_EQ(load_error(archive(spaces + " {}")), over);
    // 16 MiB from 254 bytes of bzip2: refused before anything is inflated.
    EXPECT_EQ(load_error(hostile("oversized_doc_data.pyxel")), over);
}

// A layer's PNG is walked chunk by chunk up to its IEND chunk, each chunk's declared length checked
// before its bytes are inflated: against what the header's image can need (its filtered rows with
// 8 bytes a row for filtering and interlacing, an eighth more, and 1 MiB for other chunks), and
// against what the visible layers may take in all (4 bytes a pixel, 1 KiB a layer and 1 MiB), of
// which what is not image data may take only the 1 KiB a layer and 1 MiB.
TEST_F(PyxelDoc, LayerImagesAreReadUpToTheirEndWithinTheirLimits) {
    std::string const picture = fixtures::png(16, 8, 8, 6, solid_rows(16, 8));
    std::uint64_t const rows = 8 * (16 * 4 + 8);
    std::uint64_t const layer_limit = rows + rows / 8 + (1 << 20);  // 1049224
    // The picture with a private chunk before its image data, `size` bytes in all.
    auto padded = [&](std::uint64_t size) {
        std::string chunk;
        fixtures::png_chunk(chunk, "prVt", std::string(size - picture.size() - 12, 'p'));
        return fixtures::png(16, 8, 8, 6, solid_rows(16, 8), chunk);
    };
    // The signature and header of the picture, then a chunk that only declares its length.
    auto declaring = [&](std::uint32_t length) {
        std::string png = picture.substr(0, 33);
        fixtures::put32be(png, length);
        return png + "prVt" + std::string(100, 'p');
    };
    json three = small_doc();
    three["canvas"]["numLayers"] = 3;
    three["canvas"]["layers"]["1"] = three["canvas"]["layers"]["2"] = three["canvas"]["layers"]["0"];
    auto three_layers = [&](std::string const& each) {
        return fixtures::to_buffer(fixtures::zip(
            {{"docData.json", three.dump()}, {"layer0.png", each}, {"layer1.png", each}, {"layer2.png", each}}));
    };
    std::string const too_large =
        " takes more than the " + std::to_string(layer_limit) + " bytes that its 16x8 image can need.";
    std::uint64_t const three_limit = 4 * 3 * 16 * 8 + 3 * 1024 + (1 << 20);  // 1053184
    // A blank 256x256 layer (a few hundred bytes of image data) whose image data follows `count`
    // empty chunks of `type`: 12 bytes a chunk and 57 of the rest (signature, header, image data and
    // end chunk framing) are not image data. The layer may take 1345792 bytes, the document 1311744.
    json wide = small_doc();
    wide["canvas"].update({{"width", 256}, {"height", 256}});
    std::uint64_t const framing_limit = 1024 + (1 << 20);  // 1049600
    std::size_t const fits = (framing_limit - 57) / 12;
    auto flooded = [&](std::size_t count, char const* type) {
        std::string empty, chunks;
        fixtures::png_chunk(empty, type, "");
        for (std::size_t i = 0; i < count; ++i)
            chunks += empty;
        return archive(wide.dump(), fixtures::blank_png(256, 256, 8, 6, chunks));
    };

    struct {
        buffer bytes;
        std::string message;
    } const cases[] = {
        {archive(small_doc().dump(), picture + '\0'), "layer0.png holds data after the end of its image."},
        {archive(small_doc().dump(), picture + std::string(100000, '\0')),
         "layer0.png holds data after the end of its image."},
        {archive(small_doc().dump(), padded(layer_limit)), "(loaded)"},
        {archive(small_doc().dump(), padded(layer_limit + 1)), "layer0.png" + too_large},
        {archive(small_doc().dump(), declaring(0x7FFFFFFF)), "layer0.png" + too_large},
        // Layers are drawn, and so read, bottom first: the third one read passes the budget.
        {three_layers(padded(350000)), "(loaded)"},
        {three_layers(padded(360000)), "layer0.png: the layer images take more than " + std::to_string(three_limit) +
                                           " bytes, the limit for 3 visible layers of 16x8 pixels."},
        // What is not image data takes from 1 KiB a layer and 1 MiB, whatever the pixels leave.
        {flooded(fits, "prVt"), "(loaded)"},
        {flooded(fits + 1, "prVt"), "layer0.png: the layer images take more than " + std::to_string(framing_limit) +
                                        " bytes besides their image data, the limit for 1 visible layer of 256x256 "
                                        "pixels."},
        {flooded(fits + 1, "IDAT"), "layer0.png: the layer images take more than " + std::to_string(framing_limit) +
                                        " bytes besides their image data, the limit for 1 visible layer of 256x256 "
                                        "pixels."},
        // Bytes that break off a PNG's structure go to the decoder as they are.
        {archive(small_doc().dump(), picture.substr(0, picture.size() - 12)),
         "layer0.png: PNG error: Input buffer overflow."},
        {archive(small_doc().dump(), picture.substr(0, 20)), "layer0.png: PNG error: Input buffer overflow."},
    };
    for (auto const& c : cases) {
        std::string const message = load_error(c.bytes);
        EXPECT_EQ(message, c.message == "(loaded)" ? c.message : "Invalid Pyxel document: " + c.message);
    }
}

TEST_F(PyxelDoc, LayerPixelsAndAmbiguousArchivesAreRefused) {
    EXPECT_EQ(load_error(hostile("too_many_layer_pixels.pyxel")),
              "Invalid Pyxel document: 5 visible layers of 4096x4096 pixels exceed the limit of 67108864 layer "
              "pixels per document.");

    // Two "docData.json" entries: readers would differ on which one is the document.
    std::string const doc_data = small_doc().dump();
    std::string const layer = fixtures::png(16, 8, 8, 6, solid_rows(16, 8));
    EXPECT_EQ(load_error(fixtures::to_buffer(
                  fixtures::zip({{"docData.json", doc_data}, {"layer0.png", layer}, {"docData.json", "{}"}}))),
              "Invalid Pyxel document: ZIP archive holds two entries of the same name.");

    // Many layers drawn from one stored image: every record but the first points at its header.
    json many = small_doc();
    many["canvas"]["numLayers"] = 3;
    many["canvas"]["layers"]["1"] = many["canvas"]["layers"]["2"] = many["canvas"]["layers"]["0"];
    std::vector<fixtures::zip_entry> entries = {{"docData.json", many.dump()}, {"layer0.png", layer}};
    for (char const* name : {"layer1.png", "layer2.png"}) {
        entries.push_back({name, layer});
        entries.back().header_of = 1;
    }
    EXPECT_EQ(
        load_error(fixtures::to_buffer(fixtures::zip(entries))),
        "Invalid Pyxel document: ZIP archive is inconsistent: its directory disagrees with the entries it lists.");
}

}  // namespace
}  // namespace tov
