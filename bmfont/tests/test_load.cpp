// BMFont text descriptions: the committed fixture (written as generators write it) read into a
// font and printed by the canvas with its kerning, lenient layouts, malformed descriptions and
// page names that leave the project.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bmfont/load.h"
#include "core/canvas.h"
#include "core/local_file_system.h"
#include "core/tests/gl_fixture.h"

namespace tov {
namespace {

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
    font load_text(std::string const& text) const { return bmfont::load(buffer(text), project); }

    std::string load_error(std::string const& text) const {
        try {
            load_text(text);
        } catch (std::exception const& e) {
            return e.what();
        }
        return "(loaded)";
    }

    local_file_system const project{data_dir};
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
    font const f = bmfont::load(read_file(data_dir + "/font.fnt"), project);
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
    font const f = bmfont::load(read_file(data_dir + "/font.fnt"), project);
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
    // Tabs, no final newline, unknown tags and keys, a quoted number, and -1 for the invalid glyph.
    font const f = load_text(
        "info face=\"\" padding=0,0,0,0\n\t common\tpages=1 scaleH=8 lineHeight=12 scaleW=16\r\n"
        "page file=\"font_0.png\" id=\"0\"\nfuture thing=1\n\nchar id=-1 x=0 y=0 width=4 height=8 "
        "xoffset=-1 yoffset=0 xadvance=4 page=0 extra=\"a b\"");
    EXPECT_EQ(f.line_height, 12);
    EXPECT_EQ(f.chars.at(0xFFFFFFFFu).offset.x, -1);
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
    struct malformed {
        std::string text;
        std::string message;
    };
    std::vector<malformed> const cases = {
        {"", "there is no common line."},
        {"info face=\"x\"\n", "there is no common line."},
        {"<?xml version=\"1.0\"?>\n<font>\n", "this is the XML BMFont format; only the text format is read."},
        {"\r\n  <font>", "this is the XML BMFont format; only the text format is read."},
        {std::string("BMF\x03\x01\x00", 6), "this is the binary BMFont format; only the text format is read."},
        {"common lineHeight=0 scaleW=16 scaleH=8 pages=0\n",
         "line 1: common lineHeight must be a whole number from 1 to 2147483647, not \"0\"."},
        {"common lineHeight=10 scaleW=0 scaleH=8 pages=0\n",
         "line 1: common scaleW must be a whole number from 1 to 2147483647, not \"0\"."},
        {"common lineHeight=10 scaleW=16 scaleH=1e3 pages=0\n",
         "line 1: common scaleH must be a whole number from 1 to 2147483647, not \"1e3\"."},
        {"common lineHeight=10 scaleW=16 scaleH=8\n", "line 1: common has no pages."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=0\ncommon lineHeight=10\n", "line 2: a second common line."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=2\npage id=0 file=\"font_0.png\"\n",
         "common pages is 2, but 1 page lines follow."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=1\npage id=1 file=\"font_0.png\"\n",
         "page 1 is listed, but common pages is 1."},
        {header + "page id=0 file=\"other.png\"\n", "line 3: page 0 is listed twice."},
        {"common lineHeight=10 scaleW=16 scaleH=8 pages=1\npage id=0 file=\"font_0.png\n",
         "line 2: the quoted value of file has no closing quote."},
        {header + glyph + " junk\n", "line 3: expected key=value, found \"junk\"."},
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
        EXPECT_EQ(load_error(c.text), "Invalid BMFont description: " + c.message) << c.text;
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
    for (std::string name : {"", "/etc/hostname", "../data/font_0.png", "sub/../font_0.png", "a\\font_0.png", ".."})
        EXPECT_EQ(load_error(with_page(name)), "Font page outside the project: " + name + ".") << name;
    // A NUL would cut the path short when the file is opened.
    EXPECT_EQ(load_error(with_page(std::string("font_0.png\0x", 12))), "Font page outside the project: font_0.png");

    EXPECT_THAT(load_error(with_page("missing.png")), HasSubstr("missing.png"));
    EXPECT_EQ(load_error(with_page("font.fnt")).rfind("Font page font.fnt: PNG error", 0), 0u);
    EXPECT_EQ(load_error("common lineHeight=10 scaleW=32 scaleH=8 pages=1\npage id=0 file=\"font_0.png\"\n"),
              "Font page font_0.png is 16x8 pixels, but common scaleW and scaleH say 32x8.");
}

}  // namespace
}  // namespace tov
