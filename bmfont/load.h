// AngelCode BMFont fonts: the text form of the description, with the PNG page images it names,
// read into an engine font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/buffer.h"
#include "core/canvas.h"
#include "core/error.h"
#include "core/image.h"
#include "core/image_loaders.h"
#include "core/ptr.h"

namespace tov::bmfont {

// The most pixels a font's pages may have in all, since every page stays loaded as a texture: as
// many as one image at the limit (a page of 8192 x 8192, or four of 4096 x 4096), 256 MiB as RGBA.
inline constexpr unsigned long long max_font_pixels = max_image_pixels;

// Reads a description in the text format ("info", "common", "page", "chars", "char", "kernings",
// "kerning" lines of key=value pairs, values optionally quoted) and opens each page image in
// `project_directory`. Page names are relative paths inside the project: an empty or absolute
// name, or one with a ".." part or a backslash, throws "Font page outside the project: <name>.",
// and so does a name that leads outside through a symbolic link; a page that is not a regular
// file (a directory, a pipe) is refused before it is opened. A key read from a line must appear
// on it once. The invalid-character glyph (char id=-1) becomes the '?' glyph when the font has
// none. Glyph rectangles become texture coordinates of their page (pixels divided by the page
// size); sizes, offsets and advances are kept in font pixels. A page size (common scaleW x
// scaleH) over tov::max_image_pixels, and pages over max_font_pixels in all (common pages x scaleW
// x scaleH), are refused before any page is opened, and each page is decoded only when its texture
// is made, so one decoded page is held at a time. Glyphs and kerning pairs go into the font's maps
// before the pages: a file could choose ids that share one bucket of a map, so a glyph or pair that
// would put more than tov::max_bucket_keys keys into one bucket is refused, naming its line, before
// any texture is made. Needs a current OpenGL context for the page textures. The description is
// untrusted: every failure throws tov::error naming the line, field or file at fault; the XML and
// binary forms are refused by name.
TOV_API font load(buffer const& description, std::filesystem::path const& project_directory);

namespace detail {

// A description as read and checked, with its pages decoded, before any OpenGL object is made:
// every page is page_width x page_height pixels, and every glyph rectangle lies inside its page.
struct font_contents {
    struct glyph {
        std::uint32_t id;
        long long x, y, width, height, xoffset, yoffset, xadvance, page;
        std::size_t line;  // of the description, for messages
    };
    struct kerning_pair {
        std::uint32_t first, second;
        int amount;
        std::size_t line;
    };
    std::int32_t line_height;
    long long page_width;
    long long page_height;
    std::vector<ptr<image>> pages;  // in the order of their ids
    std::vector<glyph> glyphs;
    std::vector<kerning_pair> kernings;
};

// The reading half of load(), with its errors, its pages decoded and held all at once (load()
// holds one at a time); needs no OpenGL context.
TOV_API font_contents read_font(buffer const& description, std::filesystem::path const& project_directory);

// The glyph and kerning maps of `result` filled from `contents`, as load() fills them before it
// makes any page texture: each map is reserved for its count first, and a glyph or pair whose
// bucket already holds tov::max_bucket_keys keys is refused. The first record of an id or pair
// stays. Needs no OpenGL context.
TOV_API void add_glyphs(font& result, font_contents const& contents);

}  // namespace detail

}  // namespace tov::bmfont
