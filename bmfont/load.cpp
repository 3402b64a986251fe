// The BMFont text format: one tag per line, then key=value pairs in any order, separated by
// spaces or tabs. Values are numbers, comma lists or double-quoted strings (no escapes). The lines
// are read whole first, then checked against each other, then the pages are loaded.
#include "bmfont/load.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/image.h"
#include "core/image_loaders.h"

namespace tov::bmfont {

namespace {

[[noreturn]] void fail(std::string const& detail) { throw error("Invalid BMFont description: " + detail); }

struct line {
    std::size_t number;
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> values;

    [[noreturn]] void fail(std::string const& detail) const {
        bmfont::fail("line " + std::to_string(number) + ": " + detail);
    }

    std::string_view value(std::string_view key) const {
        for (auto const& [k, v] : values)
            if (k == key)
                return v;
        fail(std::string(tag) + " has no " + std::string(key) + ".");
    }

    long long integer(std::string_view key, long long lo, long long hi) const {
        std::string_view const text = value(key);
        long long n = 0;
        auto const [end, status] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (status != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
            fail(std::string(tag) + " " + std::string(key) + " must be a whole number from " + std::to_string(lo) +
                 " to " + std::to_string(hi) + ", not \"" + std::string(text) + "\".");
        return n;
    }

    // Character ids are 32-bit; some generators write the invalid-character glyph as -1.
    std::uint32_t character(std::string_view key) const {
        long long const n = integer(key, -1, UINT32_MAX);
        return n < 0 ? UINT32_MAX : std::uint32_t(n);
    }
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

line split(std::size_t number, std::string_view text) {
    line result{number, {}, {}};
    std::size_t p = 0;
    auto skip_blanks = [&] {
        while (p < text.size() && blank(text[p]))
            ++p;
    };
    auto word = [&](bool stop_at_equals) {
        std::size_t const start = p;
        while (p < text.size() && !blank(text[p]) && !(stop_at_equals && text[p] == '='))
            ++p;
        return text.substr(start, p - start);
    };
    skip_blanks();
    result.tag = word(false);
    for (skip_blanks(); p < text.size(); skip_blanks()) {
        std::string_view const key = word(true);
        if (p >= text.size() || text[p] != '=')
            result.fail("expected key=value, found \"" + std::string(key) + "\".");
        ++p;
        if (p < text.size() && text[p] == '"') {
            std::size_t const close = text.find('"', p + 1);
            if (close == std::string_view::npos)
                result.fail("the quoted value of " + std::string(key) + " has no closing quote.");
            result.values.emplace_back(key, text.substr(p + 1, close - p - 1));
            p = close + 1;
        } else {
            result.values.emplace_back(key, word(false));
        }
    }
    return result;
}

// The binary form starts with "BMF" and a version byte; the XML form with a tag.
void refuse_other_forms(std::string_view text) {
    if (text.substr(0, 3) == "BMF")
        fail("this is the binary BMFont format; only the text format is read.");
    std::size_t const first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<')
        fail("this is the XML BMFont format; only the text format is read.");
}

// A page name must stay inside the project directory it is opened from.
void check_page_name(std::string const& name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        throw error("Font page outside the project: " + name + ".");
}

std::string size_text(unsigned long long w, unsigned long long h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

ptr<image> page_image(file_system const& project, std::string const& name, long long width, long long height) {
    buffer const bytes = project.open_file(name, file_mode::READ | file_mode::BINARY).read();
    auto const header = read_png_size(bytes);
    if (header && (header->width != width || header->height != height))
        throw error("Font page " + name + " is " + size_text(header->width, header->height) +
                    " pixels, but common scaleW and scaleH say " + size_text(width, height) + ".");
    try {
        return make_ptr<image>(load_png(bytes));
    } catch (error const& e) {
        throw error("Font page " + name + ": " + e.what());
    }
}

}  // namespace

detail::font_contents detail::read_font(buffer const& description, file_system const& project) {
    std::string_view text(description.data(), description.size());
    refuse_other_forms(text);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::optional<line> common;
    std::map<long long, std::string> page_names;
    std::vector<line> char_lines;
    std::vector<font_contents::kerning_pair> kernings;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        line const current = split(++number, text.substr(start, end - start));
        start = end + 1;

        if (current.tag == "common") {
            if (common)
                current.fail("a second common line.");
            common = current;
        } else if (current.tag == "page") {
            long long const id = current.integer("id", 0, INT32_MAX);
            if (!page_names.emplace(id, std::string(current.value("file"))).second)
                current.fail("page " + std::to_string(id) + " is listed twice.");
        } else if (current.tag == "char") {
            char_lines.push_back(current);
        } else if (current.tag == "kerning") {
            kernings.push_back({current.character("first"), current.character("second"),
                                int(current.integer("amount", INT32_MIN, INT32_MAX))});
        }
        // "info", "chars", "kernings" and unknown tags carry nothing the font needs.
    }

    if (!common)
        fail("there is no common line.");
    long long const line_height = common->integer("lineHeight", 1, INT32_MAX);
    long long const scale_w = common->integer("scaleW", 1, INT32_MAX);
    long long const scale_h = common->integer("scaleH", 1, INT32_MAX);
    long long const page_count = common->integer("pages", 0, INT32_MAX);
    for (auto const& [id, name] : page_names)
        if (id >= page_count)
            fail("page " + std::to_string(id) + " is listed, but common pages is " + std::to_string(page_count) + ".");
    if (std::size_t(page_count) != page_names.size())
        fail("common pages is " + std::to_string(page_count) + ", but " + std::to_string(page_names.size()) +
             " page lines follow.");

    std::vector<font_contents::glyph> glyphs;
    for (auto const& c : char_lines) {
        font_contents::glyph g{c.character("id"),
                               c.integer("x", 0, scale_w),
                               c.integer("y", 0, scale_h),
                               c.integer("width", 0, scale_w),
                               c.integer("height", 0, scale_h),
                               c.integer("xoffset", INT32_MIN, INT32_MAX),
                               c.integer("yoffset", INT32_MIN, INT32_MAX),
                               c.integer("xadvance", INT32_MIN, INT32_MAX),
                               c.integer("page", 0, INT32_MAX)};
        if (g.page >= page_count)
            c.fail("char page " + std::to_string(g.page) + " is not among the " + std::to_string(page_count) +
                   " pages.");
        if (g.x + g.width > scale_w || g.y + g.height > scale_h)
            c.fail("the glyph rectangle lies outside the " + size_text(scale_w, scale_h) + " page.");
        glyphs.push_back(g);
    }

    for (auto const& [id, name] : page_names)
        check_page_name(name);

    // Pages naming one file share its image: a short description listing one large page many
    // times, or under spellings of one path ("a.png", "./a.png", ".//a.png"), must not decode (or
    // upload) it many times.
    std::map<std::string, ptr<image>> decoded;
    std::vector<ptr<image>> pages;
    for (auto const& [id, name] : page_names) {
        auto [found, added] = decoded.try_emplace(std::filesystem::path(name).lexically_normal().generic_string());
        if (added)
            found->second = page_image(project, name, scale_w, scale_h);
        pages.push_back(found->second);
    }
    return {std::int32_t(line_height), scale_w, scale_h, std::move(pages), std::move(glyphs), std::move(kernings)};
}

font load(buffer const& description, file_system const& project) {
    detail::font_contents const contents = detail::read_font(description, project);
    font result;
    result.line_height = contents.line_height;
    std::map<image const*, ptr<texture>> uploaded;
    for (auto const& page : contents.pages) {
        auto [found, added] = uploaded.try_emplace(page.get());
        if (added) {
            result.add_page(page);
            found->second = result.pages.back();
        } else {
            result.pages.push_back(found->second);
        }
    }
    // Texture coordinates as the demo's font loader makes them: pixels over the page size, worked
    // out in double precision and then stored as float.
    double const w = double(contents.page_width), h = double(contents.page_height);
    for (auto const& g : contents.glyphs) {
        rect_t<float, 2> const uv(vec_t<float, 2>(float(g.x / w), float(g.y / h)),
                                  vec_t<float, 2>(float((g.x + g.width) / w), float((g.y + g.height) / h)));
        result.add_char(g.id, std::uint64_t(g.page), uv, vec_t<int, 2>(int(g.width), int(g.height)),
                        vec_t<int, 2>(int(g.xoffset), int(g.yoffset)), int(g.xadvance));
    }
    for (auto const& k : contents.kernings)
        result.add_kerning_pair(k.first, k.second, k.amount);
    return result;
}

}  // namespace tov::bmfont
