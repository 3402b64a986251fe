// The BMFont text format: one tag per line, then key=value pairs in any order, separated by
// spaces or tabs. Values are numbers, comma lists or double-quoted strings (no escapes). The text
// is read in place, in two passes over its lines: the first checks the layout of every line and
// finds the common and page lines, the second reads the glyphs and kerning pairs against the page
// size. Then the pages are found in the project directory. The glyphs and pairs go into the font
// first, each map bounded per hash bucket (core/bucket_limit.h), then the pages, each decoded only
// when its texture is made, so that a font of many large pages holds one decoded page at a time.
#include "bmfont/load.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/bucket_limit.h"
#include "core/image.h"
#include "core/image_loaders.h"
#include "core/local_file_system.h"

namespace tov::bmfont {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(std::string const& detail) { throw error("Invalid BMFont description: " + detail); }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Where a quoted value whose text starts at `from` ends: at the last quote before the next key=
// (after a blank) or the end of the line, taking the first of these with a quote before it.
// Generators write quotes unescaped inside values (letter=""" for the double-quote glyph), so a
// quote followed by anything else belongs to the value. npos: there is no closing quote.
std::size_t closing_quote(std::string_view text, std::size_t from) {
    std::size_t last = std::string_view::npos;
    for (std::size_t p = from; p < text.size();) {
        if (text[p] == '"') {
            last = p++;
        } else if (!blank(text[p])) {
            ++p;
        } else {
            while (p < text.size() && blank(text[p]))
                ++p;
            std::size_t const key = p;
            while (p < text.size() && !blank(text[p]) && text[p] != '=' && text[p] != '"')
                ++p;
            if (last != std::string_view::npos && p > key && p < text.size() && text[p] == '=')
                return last;
        }
    }
    return last;
}

class line;

// One value of a line, under its key.
struct field {
    line const* owner;
    std::string_view key;
    std::string_view text;

    long long integer(long long lo, long long hi) const;

    // A 32-bit character id, or none for -1: the invalid-character glyph some generators write.
    std::optional<std::uint32_t> character() const {
        long long const n = integer(-1, UINT32_MAX);
        return n < 0 ? std::nullopt : std::optional<std::uint32_t>(std::uint32_t(n));
    }
};

// One line of the description, a view over its text: the tag, then the key=value pairs, which are
// walked again whenever they are read rather than kept.
class line {
public:
    line(std::size_t number, std::string_view text) : number_(number) {
        std::size_t p = 0;
        while (p < text.size() && blank(text[p]))
            ++p;
        std::size_t const start = p;
        while (p < text.size() && !blank(text[p]))
            ++p;
        tag_ = text.substr(start, p - start);
        pairs_ = text.substr(p);
    }

    std::string_view tag() const { return tag_; }
    std::size_t number() const { return number_; }

    [[noreturn]] void fail(std::string const& detail) const {
        bmfont::fail("line " + std::to_string(number_) + ": " + detail);
    }

    // Hands every pair to visit(key, value), in order; text that is not key=value pairs is refused.
    template <typename Visit>
    void each_pair(Visit&& visit) const {
        std::string_view const text = pairs_;
        std::size_t p = 0;
        auto skip_blanks = [&] {
            while (p < text.size() && blank(text[p]))
                ++p;
        };
        for (skip_blanks(); p < text.size(); skip_blanks()) {
            std::size_t const start = p;
            while (p < text.size() && !blank(text[p]) && text[p] != '=')
                ++p;
            std::string_view const key = text.substr(start, p - start);
            if (p >= text.size() || text[p] != '=')
                fail("expected key=value, found \"" + std::string(key) + "\".");
            ++p;
            if (p < text.size() && text[p] == '"') {
                std::size_t const close = closing_quote(text, p + 1);
                if (close == std::string_view::npos)
                    fail("the quoted value of " + std::string(key) + " has no closing quote.");
                visit(key, text.substr(p + 1, close - p - 1));
                p = close + 1;
            } else {
                std::size_t const value = p;
                while (p < text.size() && !blank(text[p]))
                    ++p;
                visit(key, text.substr(value, p - value));
            }
        }
    }

    // The values of `keys`, found in one walk over the line: each must be given, and only once.
    template <std::size_t N>
    std::array<field, N> fields(std::array<std::string_view, N> const& keys) const {
        std::array<std::optional<std::string_view>, N> found;
        each_pair([&](std::string_view key, std::string_view value) {
            auto const i = std::size_t(std::find(keys.begin(), keys.end(), key) - keys.begin());
            if (i == N)
                return;
            if (found[i])
                fail(std::string(tag_) + " has " + std::string(key) + " twice.");
            found[i] = value;
        });
        std::array<field, N> result;
        for (std::size_t i = 0; i < N; ++i) {
            if (!found[i])
                fail(std::string(tag_) + " has no " + std::string(keys[i]) + ".");
            result[i] = {this, keys[i], *found[i]};
        }
        return result;
    }

private:
    std::size_t number_;
    std::string_view tag_;
    std::string_view pairs_;
};

long long field::integer(long long lo, long long hi) const {
    long long n = 0;
    auto const [end, status] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (status != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
        owner->fail(std::string(owner->tag()) + " " + std::string(key) + " must be a whole number from " +
                    std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + std::string(text) + "\".");
    return n;
}

// Calls f(line) for each line of the text, numbered from 1.
template <typename F>
void each_line(std::string_view text, F&& f) {
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        f(line(++number, text.substr(start, end - start)));
        start = end + 1;
    }
}

// The binary form starts with "BMF" and a version byte; the XML form with a tag.
void refuse_other_forms(std::string_view text) {
    if (text.substr(0, 3) == "BMF")
        fail("this is the binary BMFont format; only the text format is read.");
    std::size_t const first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<')
        fail("this is the XML BMFont format; only the text format is read.");
}

// A page name is a path relative to the project directory, with '/' between its parts.
void check_page_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) {
        std::string shown;
        for (char c : name) {
            if (c == '\0')
                shown += "\\0";
            else
                shown += c;
        }
        throw error("Font page name holds a NUL byte: " + shown + ".");
    }
    bool outside = name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos;
    for (std::size_t start = 0; !outside && start <= name.size();) {
        std::size_t const end = std::min(name.find('/', start), name.size());
        outside = name.substr(start, end - start) == "..";
        start = end + 1;
    }
    if (outside)
        throw error("Font page outside the project: " + std::string(name) + ".");
}

// The file a page name stands for, with every link resolved: it must lie inside the project
// directory (resolved too) and be a regular file. Its type is checked before anything opens it,
// so a page naming a pipe or a device is refused rather than waited on.
fs::path page_file(fs::path const& project, std::string_view name) {
    check_page_name(name);
    std::error_code failure;
    fs::path const file = fs::canonical(project / name, failure);
    if (failure)
        throw file_error("Font page " + std::string(name) + " cannot be opened: " + failure.message() + ".");
    if (std::mismatch(project.begin(), project.end(), file.begin(), file.end()).first != project.end())
        throw error("Font page outside the project: " + std::string(name) + ".");
    if (!fs::is_regular_file(fs::status(file, failure)))
        throw error("Font page " + std::string(name) + " is not a regular file.");
    return file;
}

std::string size_text(unsigned long long w, unsigned long long h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

ptr<image> page_image(fs::path const& file, std::string_view name, long long width, long long height) {
    buffer const bytes = local_file_system().open_file(file.native(), file_mode::READ | file_mode::BINARY).read();
    auto const header = read_png_size(bytes);
    if (header && (header->width != width || header->height != height))
        throw error("Font page " + std::string(name) + " is " + size_text(header->width, header->height) +
                    " pixels, but common scaleW and scaleH say " + size_text(width, height) + ".");
    try {
        return make_ptr<image>(load_png(bytes));
    } catch (error const& e) {
        throw error("Font page " + std::string(name) + ": " + e.what());
    }
}

constexpr std::uint32_t question_mark = '?';

using detail::font_contents;

// A description as read and checked, with the file of every page found but not yet opened.
struct described_font {
    font_contents contents;                                         // its pages left empty
    std::vector<std::pair<fs::path, std::string_view>> page_files;  // file and name, in the order of their ids
};

described_font read_description(buffer const& description, fs::path const& project_directory) {
    std::string_view text(description.data(), description.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    refuse_other_forms(text);

    // First pass: the layout of every line, the common line and the page names.
    std::optional<line> common;
    std::map<long long, std::string_view> page_names;
    each_line(text, [&](line const& current) {
        if (current.tag() == "common") {
            if (common)
                current.fail("a second common line.");
            current.each_pair([](std::string_view, std::string_view) {});
            common = current;
        } else if (current.tag() == "page") {
            auto const [id, file] = current.fields<2>({"id", "file"});
            long long const n = id.integer(0, INT32_MAX);
            if (!page_names.emplace(n, file.text).second)
                current.fail("page " + std::to_string(n) + " is listed twice.");
        } else {
            current.each_pair([](std::string_view, std::string_view) {});
        }
        // "info", "chars", "kernings" and unknown tags carry nothing the font needs.
    });

    if (!common)
        fail("there is no common line.");
    auto const [line_height_field, scale_w_field, scale_h_field, pages_field] =
        common->fields<4>({"lineHeight", "scaleW", "scaleH", "pages"});
    long long const line_height = line_height_field.integer(1, INT32_MAX);
    long long const scale_w = scale_w_field.integer(1, INT32_MAX);
    long long const scale_h = scale_h_field.integer(1, INT32_MAX);
    long long const page_count = pages_field.integer(0, INT32_MAX);
    for (auto const& [id, name] : page_names)
        if (id >= page_count)
            fail("page " + std::to_string(id) + " is listed, but common pages is " + std::to_string(page_count) + ".");
    if (std::size_t(page_count) != page_names.size())
        fail("common pages is " + std::to_string(page_count) + ", but " + std::to_string(page_names.size()) +
             " page lines follow.");
    // Every page is decoded to this size and stays loaded as a texture: a page over the image limit,
    // and pages over the font's limit in all, are refused before any page is opened. The pages
    // counted are the common line's, which the page lines match (checked above); a font that lists
    // one file for several pages decodes it once, but counts it for each page.
    if (scale_w * scale_h > (long long)max_image_pixels)
        common->fail("the " + size_text(scale_w, scale_h) + " page exceeds the limit of " +
                     std::to_string(max_image_pixels) + " pixels per image.");
    if (page_count * scale_w * scale_h > (long long)max_font_pixels)
        common->fail(std::to_string(page_count) + " pages of " + size_text(scale_w, scale_h) +
                     " pixels exceed the limit of " + std::to_string(max_font_pixels) + " pixels per font.");

    // Second pass: glyphs and kerning pairs. The invalid-character glyph (id -1) stands in for '?',
    // the glyph printed for characters the font lacks, when the font has no '?' of its own.
    std::vector<font_contents::glyph> glyphs;
    std::optional<font_contents::glyph> invalid_glyph;
    bool has_question_mark = false;
    std::vector<font_contents::kerning_pair> kernings;
    each_line(text, [&](line const& current) {
        if (current.tag() == "char") {
            auto const f =
                current.fields<9>({"id", "x", "y", "width", "height", "xoffset", "yoffset", "xadvance", "page"});
            std::optional<std::uint32_t> const id = f[0].character();
            font_contents::glyph g{id.value_or(question_mark),         f[1].integer(0, scale_w),
                                   f[2].integer(0, scale_h),           f[3].integer(0, scale_w),
                                   f[4].integer(0, scale_h),           f[5].integer(INT32_MIN, INT32_MAX),
                                   f[6].integer(INT32_MIN, INT32_MAX), f[7].integer(INT32_MIN, INT32_MAX),
                                   f[8].integer(0, INT32_MAX),         current.number()};
            if (g.page >= page_count)
                current.fail("char page " + std::to_string(g.page) + " is not among the " + std::to_string(page_count) +
                             " pages.");
            if (g.x + g.width > scale_w || g.y + g.height > scale_h)
                current.fail("the glyph rectangle lies outside the " + size_text(scale_w, scale_h) + " page.");
            if (!id) {
                if (!invalid_glyph)
                    invalid_glyph = g;
                return;
            }
            has_question_mark = has_question_mark || g.id == question_mark;
            glyphs.push_back(g);
        } else if (current.tag() == "kerning") {
            auto const [first, second, amount] = current.fields<3>({"first", "second", "amount"});
            std::optional<std::uint32_t> const a = first.character(), b = second.character();
            int const n = int(amount.integer(INT32_MIN, INT32_MAX));
            if (a && b)  // a pair with the invalid-character glyph kerns no text
                kernings.push_back({*a, *b, n, current.number()});
        }
    });
    if (invalid_glyph && !has_question_mark)
        glyphs.push_back(*invalid_glyph);

    described_font result{{std::int32_t(line_height), scale_w, scale_h, {}, std::move(glyphs), std::move(kernings)},
                          {}};
    if (!page_names.empty()) {
        std::error_code failure;
        fs::path const project = fs::canonical(project_directory.empty() ? "." : project_directory, failure);
        if (failure)
            throw file_error("Font pages cannot be opened: project directory " + project_directory.string() + ": " +
                             failure.message() + ".");
        for (auto const& [id, name] : page_names)
            result.page_files.emplace_back(page_file(project, name), name);
    }
    return result;
}

// Calls use(file, name) once for each distinct page file, and share(i) for a page whose file was
// used for page i already. A short description listing one large page many times, or under
// spellings of one path ("a.png", "./a.png", "b.png" linking to it), must not decode (or upload)
// it many times.
template <typename Use, typename Share>
void each_page_file(described_font const& described, Use&& use, Share&& share) {
    std::map<fs::path, std::size_t> first_page;
    for (std::size_t i = 0; i < described.page_files.size(); ++i) {
        auto const& [file, name] = described.page_files[i];
        auto const [found, added] = first_page.try_emplace(file, i);
        if (added)
            use(file, name);
        else
            share(found->second);
    }
}

}  // namespace

detail::font_contents detail::read_font(buffer const& description, fs::path const& project_directory) {
    described_font described = read_description(description, project_directory);
    font_contents& contents = described.contents;
    each_page_file(
        described,
        [&](fs::path const& file, std::string_view name) {
            contents.pages.push_back(page_image(file, name, contents.page_width, contents.page_height));
        },
        [&](std::size_t first) { contents.pages.push_back(contents.pages[first]); });
    return std::move(contents);
}

void detail::add_glyphs(font& result, font_contents const& contents) {
    // Reserved for every line, repeated ids and pairs included, so neither map changes its bucket
    // count while it is filled (a repeat adds nothing).
    result.chars.reserve(result.chars.size() + contents.glyphs.size());
    result.kerning.reserve(result.kerning.size() + contents.kernings.size());
    std::string const bound = std::to_string(max_bucket_keys);
    // Texture coordinates as the demo's font loader makes them: pixels over the page size, worked
    // out in double precision and then stored as float.
    double const w = double(contents.page_width), h = double(contents.page_height);
    for (auto const& g : contents.glyphs) {
        if (bucket_full(result.chars, g.id))
            fail("line " + std::to_string(g.line) + ": char id=" + std::to_string(g.id) + " exceeds the limit of " +
                 bound + " glyphs per hash bucket.");
        rect_t<float, 2> const uv(vec_t<float, 2>(float(g.x / w), float(g.y / h)),
                                  vec_t<float, 2>(float((g.x + g.width) / w), float((g.y + g.height) / h)));
        result.add_char(g.id, std::uint64_t(g.page), uv, vec_t<int, 2>(int(g.width), int(g.height)),
                        vec_t<int, 2>(int(g.xoffset), int(g.yoffset)), int(g.xadvance));
    }
    for (auto const& k : contents.kernings) {
        if (bucket_full(result.kerning, {k.first, k.second}))
            fail("line " + std::to_string(k.line) + ": kerning pair first=" + std::to_string(k.first) +
                 " second=" + std::to_string(k.second) + " exceeds the limit of " + bound + " pairs per hash bucket.");
        result.add_kerning_pair(k.first, k.second, k.amount);
    }
}

font load(buffer const& description, fs::path const& project_directory) {
    described_font const described = read_description(description, project_directory);
    font_contents const& contents = described.contents;
    font result;
    result.line_height = contents.line_height;
    // Glyphs and pairs first: a font they refuse makes no texture.
    detail::add_glyphs(result, contents);
    // Each page is decoded, made a texture and dropped before the next is opened.
    each_page_file(
        described,
        [&](fs::path const& file, std::string_view name) {
            result.add_page(page_image(file, name, contents.page_width, contents.page_height));
        },
        [&](std::size_t first) { result.pages.push_back(result.pages[first]); });
    return result;
}

}  // namespace tov::bmfont
