// Sprite sheets read from JSON descriptions. The atlas texture handle is stored as given, so
// these tests need no OpenGL context (an empty handle stands for the texture).
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/bucket_limit.h"
#include "core/sprite_sheet.h"
#include "core/tests/colliding_keys.h"

namespace tov {
namespace {

sprite_sheet sheet(std::string const& json) { return sprite_sheet(buffer(json), ptr<texture>()); }

TEST(SpriteSheet, EntryBecomesSpriteWithAtlasCoordinates) {
    auto s =
        sheet(R"({"width": 64, "height": 32, "textures": [{"name": "a", "x": 16, "y": 8, "width": 16, "height": 8}]})");
    auto a = s.sprite("a");
    EXPECT_EQ(a->size->x, 16.0f);
    EXPECT_EQ(a->size->y, 8.0f);
    EXPECT_EQ(a->uv->a->x, 0.25f);
    EXPECT_EQ(a->uv->a->y, 0.25f);
    EXPECT_EQ(a->uv->b->x, 0.5f);
    EXPECT_EQ(a->uv->b->y, 0.5f);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ((*a->transform)[i], i % 4 == 0 ? 1.0f : 0.0f);

    // Every look-up shares one sprite object.
    s.sprite("a")->color->x = 0.5f;
    EXPECT_EQ(a->color->x, 0.5f);
    EXPECT_EQ(s.sprite("a").get(), a.get());
}

TEST(SpriteSheet, EntryOrderAndRepeatedNames) {
    // Object members are visited in key order: the entry under "a" comes first.
    auto by_key = sheet(R"({"width": 10, "height": 10, "textures": {
        "z": {"name": "s", "x": 0, "y": 0, "width": 1, "height": 1},
        "a": {"name": "s", "x": 0, "y": 0, "width": 2, "height": 2}}})");
    EXPECT_EQ(by_key.sprite("s")->size->x, 2.0f);
    EXPECT_THROW(by_key.sprite("a"), std::out_of_range);

    auto repeated = sheet(R"({"width": 10, "height": 10, "textures": [
        {"name": "a", "x": 0, "y": 0, "width": 3, "height": 3},
        {"name": "a", "x": 0, "y": 0, "width": 4, "height": 4}]})");
    EXPECT_EQ(repeated.sprite("a")->size->x, 3.0f);

    // The whole name counts, zero bytes included.
    auto zero =
        sheet(std::string("{\"width\": 10, \"height\": 10, \"textures\": [{\"name\": \"a\\u0000b\", "
                          "\"x\": 0, \"y\": 0, \"width\": 5, \"height\": 5}]}"));
    EXPECT_EQ(zero.sprite(std::string_view("a\0b", 3))->size->x, 5.0f);
    EXPECT_THROW(zero.sprite("a"), std::out_of_range);
}

// Names chosen to share one hash bucket made reading quadratic and every lookup of them walk them
// all: a bucket takes max_bucket_keys names, and the next new name is refused. Names already there
// crowd nothing.
TEST(SpriteSheet, NamesCrowdingOneHashBucketAreRefused) {
    std::vector<std::string> const names = fixtures::colliding_names(max_bucket_keys + 1);
    auto with_names = [](std::vector<std::string> const& list) {
        nlohmann::json textures = nlohmann::json::array();
        for (std::size_t i = 0; i < list.size(); ++i)
            textures.push_back({{"name", list[i]}, {"x", 0}, {"y", 0}, {"width", i + 1}, {"height", 1}});
        return nlohmann::json{{"width", 100}, {"height", 10}, {"textures", textures}}.dump();
    };
    try {
        sheet(with_names(names));
        FAIL() << "no exception";
    } catch (error const& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Sprite sheet name \"" + names.back() + "\" exceeds the limit of 64 names per hash bucket.");
    }

    std::vector<std::string> at_bound(names.begin(), names.end() - 1);
    at_bound.insert(at_bound.end(), names.begin(), names.end() - 1);
    auto const loaded = sheet(with_names(at_bound));
    EXPECT_EQ(loaded.sprite(names[1])->size->x, 2.0f);  // the first entry of that name
    EXPECT_THROW(loaded.sprite(names.back()), std::out_of_range);
}

TEST(SpriteSheet, EmptySheetAndNumbers) {
    auto empty = sheet(R"({"width": 1, "height": 1, "textures": null})");
    try {
        empty.sprite("x");
        FAIL() << "no exception";
    } catch (std::out_of_range const& e) {
        EXPECT_STREQ(e.what(), "unordered_map::at");
    }

    // The atlas size is read as an unsigned integer (64.9 is 64); entry numbers as floats.
    auto truncated = sheet(
        R"({"width": 64.9, "height": 32, "textures": [{"name": "t", "x": 32, "y": 0, "width": true, "height": 1}]})");
    EXPECT_EQ(truncated.sprite("t")->uv->a->x, 0.5f);
    EXPECT_EQ(truncated.sprite("t")->size->x, 1.0f);
}

TEST(SpriteSheet, ReaderErrorsPassThrough) {
    struct {
        char const* json;
        char const* fragment;  // part of the JSON reader's message
    } const cases[] = {
        {R"({"width": 1, "height": 1, "textures": [{"name": "a", "x": 0}]})", "'y' not found"},
        {R"({"width": 1, "textures": []})", "'height' not found"},
        {R"({"width": 1, "height": 1, "textures": "s"})", "cannot use at() with string"},
        {R"([1, 2])", "cannot use at() with array"},
        {R"({"width": 1, "height": 1, "textures": []} x)", "parse error"},
        {"", "parse error"},
    };
    for (auto const& c : cases) {
        try {
            sheet(c.json);
            ADD_FAILURE() << "no exception: " << c.json;
        } catch (nlohmann::json::exception const& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.json << ": " << e.what();
        }
    }

    // An atlas size no unsigned integer holds is refused with a clear error.
    try {
        sheet(R"({"width": -1.5e300, "height": 1, "textures": []})");
        ADD_FAILURE() << "no exception";
    } catch (error const& e) {
        EXPECT_STREQ(e.what(), "Sprite sheet \"width\" out of range: -1.5e+300");
    }
}

}  // namespace
}  // namespace tov
