// BMFont text descriptions: the committed fixture (written as generators write it) read into a
// font and printed by the canvas with its kerning, lenient layouts and generators' quirks,
// malformed descriptions, and pages that leave the project or are not files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bmfont/load.h"
#include "core/bucket_limit.h"
#include "core/canvas.h"
#include "core/tests/colliding_keys.h"
#include "core/tests/gl_fixture.h"
#include "host_process.h"

namespace tov {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string const data_dir = TOVRA_SOURCE_DIR "/bmfont/tests/data";

buffer read_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << path;
    return buffer(bytes);
}

class BMFont : public test::gl_test {
protected:
    font load_text(std::string const& text) const { return bmfont::load(buffer(text), data_dir); }

    static std::string load_error(std::string const& text, fs::path const& project = data_dir) {
        try {
            bmfont::load(buffer(text), project);
        } catch (std::exception const& e) {
            return e.what();
        }
        return "(loaded)";
    }
};

void expect_glyph(font const& f, std::uint32_t id, float u0, float u1, int xoffset, int yoffset, int xadvance) {
    auto const& g = f.chars.at(id);
    EXPECT_EQ(g.page, 0u) << id;
    EXPECT_EQ(g.uv.a->x, u0) << id;
    EXPECT_EQ(g.uv.a->y, 0.0f) << id;
    EXPECT_EQ(g.uv.b->x, u1) << id;
    EXPECT_EQ(g.uv.b->y, u1 == u0 ? 0.0f : 1.0f) << id;
    EXPECT_EQ(g.size.x, u1 == u0 ? 0 : 4) << id;
    EXPECT_EQ(g.size.y, u1 == u0 ? 0 : 8) << id;
    EXPECT_EQ(g.offset.x, xoffset) << id;
    EXPECT_EQ(g.offset.y, yoffset) << id;
    EXPECT_EQ(g.xadvance, xadvance) << id;
}

// The fixture has CRLF line ends, aligned columns, trailing spaces, comma lists, an empty quoted
// value, a line with its keys in another order and a chars count of 5 over 4 char lines.
TEST_F(BMFont, ReadsTheTextFormatAsGeneratorsWriteIt) {
    font const f = bmfont::load(read_file(data_dir + "/font.fnt"), data_dir);
    EXPECT_EQ(f.line_height, 10);
    ASSERT_EQ(f.pages.size(), 1u);
    EXPECT_EQ(f.pages[0]->info().width, 16u);
    EXPECT_EQ(f.pages[0]->info().height, 8u);
    EXPECT_EQ(f.chars.size(), 4u);
    expect_glyph(f, 'A', 0.0f, 0.25f, 0, 1, 5);
    expect_glyph(f, 'V', 0.25f, 0.5f, 0, 1, 5);
    expect_glyph(f, '?', 0.5f, 0.75f, 0, 1, 5);
    expect_glyph(f, ' ', 0.75f, 0.75f, 0, 0, 3);
    ASSERT_EQ(f.kerning.size(), 1u);
    EXPECT_EQ(f.kerning.at({'A', 'V'}), -2);
}

// 'A' is red in page columns 0-3 and 'V' green in 4-7, both 8 high at y offset 1, advance 5, and
// the pair is kerned by -2: V starts at x = 3, over A's last column.
TEST_F(BMFont, CanvasPrintsTheGlyphsWithKerning) {
    font const f = bmfont::load(read_file(data_dir + "/font.fnt"), data_dir);
    auto target = offscreen(64, 64);
    canvas board(context, make_ptr<vec_t<float, 2>>(64.0f, 64.0f));
    board.print("AV", translate(vec_t<float, 2>(10, 20)), vec_t<float, 4>(1.0f, 1.0f, 1.0f, 1.0f), f, 10.0f);
    test::rgba const red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(pixel(10, 25, 64), red);
    EXPECT_EQ(pixel(12, 25, 64), red);
    EXPECT_EQ(pixel(13, 25, 64), green);  // kerned: V's first column covers A's last
    EXPECT_EQ(pixel(16, 25, 64), green);
    EXPECT_EQ(pixel(17, 25, 64), black);  // unkerned, V would reach x = 18
    EXPECT_EQ(pixel(12, 20, 64), black);  // the y offset leaves the top row empty
    EXPECT_EQ(pixel(12, 21, 64), red);
}

std::string const header = "common lineHeight=10 base=8 scaleW=16 scaleH=8 pages=1\npage id=0 file=\"font_0.png\"\n";

TEST_F(BMFont, LenientLayoutsLoad) {
    // Tabs, no final newline, unknown tags and keys (repeated keys too: nothing reads them), a
    // quoted number, and a UTF-8 byte order mark.
    font const f = load_text(
        "\xEF\xBB\xBFinfo face=\"\" padding=0,0,0,0 aa=1 aa=1\n\t common\tpages=1 scaleH=8 lineHeight=12 "
        "scaleW=16\r\npage file=\"font_0.png\" id=\"0\"\nfuture thing=1 thing=2\n\nchar id=65 x=0 y=0 width=4 "
        "height=8 xoffset=-1 yoffset=0 xadvance=4 page=0 extra=\"a b\" chnl=15 chnl=15");
    EXPECT_EQ(f.line_height, 12);
    EXPECT_EQ(f.chars.at('A').offset.x, -1);
    // The first record of a repeated glyph or pair stays.
    font const twice = load_text(header +
                                 "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n"
                                 "char id=65 x=4 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=9 page=0\n"
                                 "kerning first=65 second=65 amount=1\nkerning first=65 second=65 amount=2\n");
    EXPECT_EQ(twice.chars.at('A').xadvance, 5);
    EXPECT_EQ(twice.kerning.at({'A', 'A'}), 1);
}

TEST_F(BMFont, MalformedDescriptionsAreNamed) {
    std::string const glyph = "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0";
    auto pages = [](std::string const& size, std::vector<std::string> const& names) {
        std::string text = "common lineHeight=10 " + size + " pages=" + std::to_string(names.size()) + "\n";
        for (std::size_t id = 0; id < names.size(); ++id)
            text += "page id=" + std::to_string(id) + " file=\"" + names[id] + "\"\n";
        return text;
    };
    struct malformed {
        std::string text;
        std::string message;
    };
    std::vector<malformed> const cases = {
        {"", "there is no common line."},
        {"info face=\"x\"\n", "there is no common line."},
        {"<?xml version=\"1.0\"?>\n<font>\n", "this is the XML BMFont format; only the text format is read."},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<font>\n",
         "this is the XML BMFont format; only the text format is read."},
        {"\r\n  <font>", "this is the XML BMFont format; only the text format is read."},
        {std::string("BMF\x03\x01\x00", 6), "this is the binary BMFont format; only the text format is read."},
        {"common lineHeight=0 scaleW=16 scaleH=8 pages=0\n",
         "line 1: common lineHeight must be a whole number from 1 to 2147483647, not \"0\"."},
        {"common lineHeight=10 scaleW=0 scaleH=8 pages=0\n",
         "line 1: common scaleW must be a whole number from 1 to 2147483647, not \"0\"."},
        {"common lineHeight=10 scaleW=16 scaleH=1e3 pages=0\n",
         "line 1: common scaleH must be a whole number from 1 to 2147483647, not \"1e3\"."},
        {"common lineHeight=10 scaleW=16 scaleH=8\n", "line 1: common has no pages."},
        {"common lineHeight=10 scaleW=16384 scaleH=8193 pages=1\npage id=0 file=\"font_0.png\"\n",
         "line 1: the 16384x8193 page exceeds the limit of 67108864 pixels per image."},
        // The pages share that limit, counted from the common line before any page is opened (these
        // files do not exist), whether or not the page lines name one file.
        {pages("scaleW=8192 scaleH=8192", {"a.png", "b.png"}),
         "line 1: 2 pages of 8192x8192 pixels exceed the limit of 67108864 pixels per font."},
        {pages("scaleW=4096 scaleH=4097", {"a.png", "b.png", "c.png", "d.png"}),
         "line 1: 4 pages of 4096x4097 pixels exceed the limit of 67108864 pixels per font."},
        {pages("scaleW=16 scaleH=8", std::vector<std::string>(524289, "font_0.png")),
         "line 1: 524289 pages of 16x8 pixels exceed the limit of 67108864 pixels per font."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=0\ncommon lineHeight=10\n", "line 2: a second common line."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=2\npage id=0 file=\"font_0.png\"\n",
         "common pages is 2, but 1 page lines follow."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=1\npage id=1 file=\"font_0.png\"\n",
         "page 1 is listed, but common pages is 1."},
        {header + "page id=0 file=\"other.png\"\n", "line 3: page 0 is listed twice."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=1\npage id=0 file=\"font_0.png\n",
         "line 2: the quoted value of file has no closing quote."},
        {header + glyph + " junk\n", "line 3: expected key=value, found \"junk\"."},
        {header + glyph + " letter=\"a\" junk\n", "line 3: expected key=value, found \"junk\"."},
        {header + glyph + " letter=\"a\n", "line 3: the quoted value of letter has no closing quote."},
        {header + glyph + " x=4\n", "line 3: char has x twice."},
        {header + "char id=65 id=66 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n",
         "line 3: char has id twice."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=0 lineHeight=12\n", "line 1: common has lineHeight twice."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=1\npage id=0 file=\"font_0.png\" file=\"font.fnt\"\n",
         "line 2: page has file twice."},
        {header + "kerning first=65 second=86 amount=-2 amount=2\n", "line 3: kerning has amount twice."},
        {header + "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 page=0\n", "line 3: char has no xadvance."},
        {header + "char id=4294967296 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n",
         "line 3: char id must be a whole number from -1 to 4294967295, not \"4294967296\"."},
        {header + "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=2147483648 page=0\n",
         "line 3: char xadvance must be a whole number from -2147483648 to 2147483647, not \"2147483648\"."},
        {header + "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=1\n",
         "line 3: char page 1 is not among the 1 pages."},
        {header + "char id=65 x=14 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n",
         "line 3: the glyph rectangle lies outside the 16x8 page."},
        {header + "char id=65 x=0 y=0 width=4 height=9 xoffset=0 yoffset=0 xadvance=5 page=0\n",
         "line 3: char height must be a whole number from 0 to 8, not \"9\"."},
        {header + "kerning first=A second=86 amount=-2\n",
         "line 3: kerning first must be a whole number from -1 to 4294967295, not \"A\"."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(load_error(c.text), "Invalid BMFont description: " + c.message) << c.text.substr(0, 200);
}

using id_pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

std::string kerning_lines(id_pairs const& pairs) {
    std::string text;
    for (auto const& [first, second] : pairs)
        text += "kerning first=" + std::to_string(first) + " second=" + std::to_string(second) + " amount=-1\n";
    return text;
}

std::string char_lines(std::vector<std::uint32_t> const& ids) {
    std::string text;
    for (auto id : ids)
        text += "char id=" + std::to_string(id) + " x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n";
    return text;
}

// The most keys that one bucket of the map holds.
template <typename Map>
std::size_t fullest_bucket(Map const& map) {
    std::size_t most = 0;
    for (std::size_t b = 0; b < map.bucket_count(); ++b)
        most = std::max(most, map.bucket_size(b));
    return most;
}

// A file can choose glyph ids and kerning pairs that share one bucket of the font's maps, which
// made loading quadratic and every print of those characters walk them all. A bucket of a map
// reserved for the font's lines takes max_bucket_keys keys; the next new one is refused by its line
// (the header takes lines 1 and 2), whether the keys have one hash value or distinct values that
// meet modulo the bucket count. Repeats of keys already there crowd nothing.
TEST_F(BMFont, KeysCrowdingOneHashBucketAreRefused) {
    std::size_t const bound = max_bucket_keys;
    std::size_t const buckets = fixtures::reserved_buckets(bound + 1);
    id_pairs const one_hash = fixtures::colliding_pairs(bound + 1, font::KerningPairHash()({'A', 'V'}));
    id_pairs one_bucket;  // (k x buckets, 0): distinct hash values, all 0 modulo the bucket count
    std::vector<std::uint32_t> glyph_ids;
    for (std::uint32_t k = 0; k <= bound; ++k) {
        one_bucket.emplace_back(k * std::uint32_t(buckets), 0);
        glyph_ids.push_back('A' + k * std::uint32_t(buckets));
    }
    std::string const line = "line " + std::to_string(bound + 3) + ": ";
    struct crowded {
        std::string lines;
        std::string message;
    };
    std::vector<crowded> const cases = {
        {kerning_lines(one_hash), line + "kerning pair first=" + std::to_string(one_hash.back().first) +
                                      " second=" + std::to_string(one_hash.back().second) +
                                      " exceeds the limit of 64 pairs per hash bucket."},
        {kerning_lines(one_bucket), line + "kerning pair first=" + std::to_string(one_bucket.back().first) +
                                        " second=0 exceeds the limit of 64 pairs per hash bucket."},
        {char_lines(glyph_ids),
         line + "char id=" + std::to_string(glyph_ids.back()) + " exceeds the limit of 64 glyphs per hash bucket."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(load_error(header + c.lines), "Invalid BMFont description: " + c.message) << c.message;

    // At the bound the font loads, keeping each first amount.
    id_pairs const at_bound(one_hash.begin(), one_hash.end() - 1);
    std::vector<std::uint32_t> const ids(glyph_ids.begin(), glyph_ids.end() - 1);
    font const full = load_text(
        header + char_lines(ids) + kerning_lines(at_bound) + "kerning first=" + std::to_string(at_bound[0].first) +
        " second=" + std::to_string(at_bound[0].second) + " amount=7\n" + kerning_lines(at_bound));
    EXPECT_EQ(full.chars.size(), bound);
    EXPECT_EQ(full.kerning.size(), bound);
    EXPECT_EQ(full.kerning.at(at_bound[0]), -1);
    EXPECT_EQ(fullest_bucket(full.kerning), bound);
}

// Fonts of real use load whole and stay far below that bound. The kerning hash packs both ids into
// one number, so dense blocks of consecutive characters line up modulo some bucket counts: the
// fullest buckets named here are those of the densest block met in a search over blocks of up to
// 450 x 450 characters (33) and of the whole byte range (7), beside random sets of pairs and glyph
// ranges of large fonts, each in a map reserved for its keys.
TEST_F(BMFont, FontsOfRealUseLoad) {
    auto block = [](std::uint32_t from, std::uint32_t firsts, std::uint32_t seconds) {
        id_pairs pairs;
        for (std::uint32_t s = 0; s < seconds; ++s)
            for (std::uint32_t f = 0; f < firsts; ++f)
                pairs.emplace_back(from + f, from + s);
        return pairs;
    };
    std::mt19937 random(7);
    std::set<std::pair<std::uint32_t, std::uint32_t>> distinct;
    while (distinct.size() < 100000)
        distinct.emplace(0x4E00 + random() % 20992, 0x4E00 + random() % 20992);
    id_pairs const cjk(distinct.begin(), distinct.end());
    std::vector<std::uint32_t> large, bmp;
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
        bmp.push_back(id);
        if ((id >= 32 && id <= 255) || (id >= 0x3040 && id <= 0x30FF) || (id >= 0x4E00 && id <= 0x9FFF) ||
            (id >= 0xAC00 && id <= 0xD7A3))
            large.push_back(id);
    }
    struct real {
        char const* name;
        id_pairs pairs;
        std::vector<std::uint32_t> glyphs;
        std::size_t fullest;
    };
    std::vector<real> const fonts = {
        {"every pair among 32..255", block(32, 224, 224), {}, 3},
        {"every pair among 0..255", block(0, 256, 256), {}, 7},
        {"225 x 321 CJK characters", block(0x4E00, 225, 321), {}, 33},
        {"100000 random CJK pairs", cjk, {}, 8},
        {"Latin-1, kana, CJK and Hangul glyphs", {}, large, 2},
        {"every glyph of the BMP", {}, bmp, 1},
    };
    for (auto const& f : fonts) {
        font const loaded = load_text(header + char_lines(f.glyphs) + kerning_lines(f.pairs));
        EXPECT_EQ(loaded.chars.size(), f.glyphs.size()) << f.name;
        EXPECT_EQ(loaded.kerning.size(), f.pairs.size()) << f.name;
        EXPECT_LE(std::max(fullest_bucket(loaded.chars), fullest_bucket(loaded.kerning)), f.fullest) << f.name;
    }
}

// One widely shipped generator writes the letter of every glyph as a quoted value, without escaping
// the double quote: letter=""". The value ends at the last quote before the next key or the line end.
TEST_F(BMFont, ReadsQuotesLeftUnescapedInQuotedValues) {
    font const f = load_text(
        "info face=\"Fixture Sans x=2\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 "
        "aa=1 padding=0,0,0,0 spacing=1,1\r\n"
        "common lineHeight=10 base=8 scaleW=16 scaleH=8 pages=1 packed=0\r\n"
        "page id=0 file=\"font_0.png\"\r\n"
        "chars count=5\r\n"
        "char id=32 x=12 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3 page=0 chnl=15 letter=\"space\"\r\n"
        "char id=34 x=8 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=6 page=0 chnl=15 letter=\"\"\"\r\n"
        "char id=61 x=4 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=7 page=0 chnl=15 letter=\"=\"  \r\n"
        "char letter=\"\"\" id=39 x=4 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=8 page=0 chnl=15\r\n"
        "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=15 letter=\"A\"\r\n"
        "kernings count=1\r\n"
        "kerning first=34 second=65 amount=-1\r\n");
    EXPECT_EQ(f.chars.size(), 5u);
    EXPECT_EQ(f.chars.at(' ').xadvance, 3);
    EXPECT_EQ(f.chars.at('"').xadvance, 6);
    EXPECT_EQ(f.chars.at('"').uv.a->x, 0.5f);
    EXPECT_EQ(f.chars.at('=').xadvance, 7);
    EXPECT_EQ(f.chars.at('\'').xadvance, 8);
    EXPECT_EQ(f.chars.at('A').xadvance, 5);
    EXPECT_EQ(f.kerning.at({'"', 'A'}), -1);
}

// Some generators write a glyph for characters the font lacks as char id=-1. It is printed where
// the canvas falls back to '?', unless the font has a '?' of its own; kerning pairs with it are
// dropped, and it is not the glyph of id 4294967295 (which byte 0xFF prints).
TEST_F(BMFont, InvalidCharacterGlyphStandsInForQuestionMark) {
    std::string const blue = "x=8 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n";
    std::string const green = "x=4 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n";
    font const f = load_text(header + "char id=-1 " + blue + "char id=-1 " + green +
                             "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=0\n"
                             "kerning first=-1 second=65 amount=3\nkerning first=65 second=-1 amount=3\n");
    EXPECT_EQ(f.chars.size(), 2u);
    EXPECT_EQ(f.chars.at('?').uv.a->x, 0.5f);  // the first -1 glyph
    EXPECT_EQ(f.chars.count(0xFFFFFFFFu), 0u);
    EXPECT_TRUE(f.kerning.empty());

    auto target = offscreen(64, 64);
    canvas board(context, make_ptr<vec_t<float, 2>>(64.0f, 64.0f));
    board.print("AZ", translate(vec_t<float, 2>(10, 20)), vec_t<float, 4>(1.0f, 1.0f, 1.0f, 1.0f), f, 10.0f);
    EXPECT_EQ(pixel(11, 24, 64), (test::rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(16, 24, 64), (test::rgba{0, 0, 255, 255}));  // Z, which the font lacks

    // A '?' of the font's own wins, wherever it is listed.
    font const own = load_text(header + "char id=-1 " + blue + "char id=63 " + green);
    EXPECT_EQ(own.chars.size(), 1u);
    EXPECT_EQ(own.chars.at('?').uv.a->x, 0.25f);
}

TEST_F(BMFont, PagesNamingOneFileShareItsTexture) {
    // A short description may list one page file many times, under any spelling of its path: it
    // is decoded and uploaded once.
    std::string text = "common lineHeight=10 scaleW=16 scaleH=8 pages=200\n";
    char const* const spellings[] = {"font_0.png", "./font_0.png", ".//font_0.png", "././font_0.png"};
    for (int id = 0; id < 200; ++id)
        text += "page id=" + std::to_string(id) + " file=\"" + spellings[id % 4] + "\"\n";
    text += "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=0 xadvance=5 page=199\n";
    font const f = load_text(text);
    ASSERT_EQ(f.pages.size(), 200u);
    for (auto const& page : f.pages)
        EXPECT_EQ(page.get(), f.pages[0].get());
    EXPECT_EQ(f.chars.at('A').page, 199u);
}

TEST_F(BMFont, PagesAreReadInsideTheProjectOnly) {
    auto with_page = [](std::string const& name) {
        return "common lineHeight=10 scaleW=16 scaleH=8 pages=1\npage id=0 file=\"" + name + "\"\n";
    };
    for (std::string name :
         {"", "/etc/hostname", "../data/font_0.png", "sub/../font_0.png", "a\\font_0.png", "..", "a/..", "./../x"})
        EXPECT_EQ(load_error(with_page(name)), "Font page outside the project: " + name + ".") << name;
    // A NUL would cut the path short when the file is opened, and the message too.
    EXPECT_EQ(load_error(with_page(std::string("font_0.png\0x", 12))),
              "Font page name holds a NUL byte: font_0.png\\0x.");

    EXPECT_EQ(load_error(with_page("missing.png")),
              "Font page missing.png cannot be opened: No such file or directory.");
    EXPECT_EQ(load_error(with_page("font.fnt")).rfind("Font page font.fnt: PNG error", 0), 0u);
    EXPECT_EQ(load_error("common lineHeight=10 scaleW=32 scaleH=8 pages=1\npage id=0 file=\"font_0.png\"\n"),
              "Font page font_0.png is 16x8 pixels, but common scaleW and scaleH say 32x8.");
    // A page size at the image limit passes on to the page's own check, and so do pages at the
    // font's limit.
    EXPECT_EQ(load_error("common lineHeight=10 scaleW=16384 scaleH=4096 pages=1\npage id=0 file=\"font_0.png\"\n"),
              "Font page font_0.png is 16x8 pixels, but common scaleW and scaleH say 16384x4096.");
    std::string four = "common lineHeight=10 scaleW=4096 scaleH=4096 pages=4\n";
    for (int id = 0; id < 4; ++id)
        four += "page id=" + std::to_string(id) + " file=\"font_0.png\"\n";
    EXPECT_EQ(load_error(four), "Font page font_0.png is 16x8 pixels, but common scaleW and scaleH say 4096x4096.");
}

// Page names are resolved with their links: what they name must be a regular file inside the
// project directory. Names that only look like leaving it ("page..png") stay inside.
TEST_F(BMFont, PagesResolveToRegularFilesInsideTheProject) {
    host_test::TempDir root;
    fs::path const project = root / "game";
    fs::create_directories(project / "sub");
    fs::create_directories(root / "elsewhere");
    fs::path const png = fs::path(data_dir) / "font_0.png";
    for (fs::path const& copy :
         {project / "font_0.png", project / "page..png", root / "outside.png", root / "elsewhere" / "font_0.png"})
        fs::copy_file(png, copy);
    fs::create_symlink("../outside.png", project / "up.png");
    fs::create_symlink(root / "outside.png", project / "absolute.png");
    fs::create_symlink("../elsewhere", project / "linked");
    fs::create_symlink("font_0.png", project / "same.png");
    fs::create_symlink("loop.png", project / "loop.png");
    fs::create_directory_symlink(project, root / "game link");
    fs::path const pipe = project / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // A load that opened the pipe would wait for a writer for ever: this one comes and goes, so
    // such a load ends, with the wrong message.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            int const fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto with_pages = [](std::vector<std::string> const& names) {
        std::string text = "common lineHeight=10 scaleW=16 scaleH=8 pages=" + std::to_string(names.size()) + "\n";
        for (std::size_t id = 0; id < names.size(); ++id)
            text += "page id=" + std::to_string(id) + " file=\"" + names[id] + "\"\n";
        return text;
    };
    struct refused {
        std::string name;
        std::string message;
    };
    std::vector<refused> const cases = {
        {"up.png", "Font page outside the project: up.png."},
        {"absolute.png", "Font page outside the project: absolute.png."},
        {"linked/font_0.png", "Font page outside the project: linked/font_0.png."},
        {"sub", "Font page sub is not a regular file."},
        {".", "Font page . is not a regular file."},
        {"pipe.png", "Font page pipe.png is not a regular file."},
        {"loop.png", "Font page loop.png cannot be opened: Too many levels of symbolic links."},
        {"font_0.png/", "Font page font_0.png/ cannot be opened: Not a directory."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(load_error(with_pages({"font_0.png", c.name}), project), c.message) << c.name;
    done = true;
    writer.join();

    for (fs::path const& directory : {project, root / "game link", root / "game link" / "sub" / ".."}) {
        auto const contents =
            bmfont::detail::read_font(buffer(with_pages({"page..png", "font_0.png", "same.png"})), directory);
        ASSERT_EQ(contents.pages.size(), 3u) << directory;
        EXPECT_NE(contents.pages[0].get(), contents.pages[1].get());
        EXPECT_EQ(contents.pages[1].get(), contents.pages[2].get());  // one file under two names
    }
    EXPECT_EQ(load_error(with_pages({"font_0.png"}), root / "missing"),
              "Font pages cannot be opened: project directory " + (root / "missing").string() +
                  ": No such file or directory.");
}

}  // namespace
}  // namespace tov
