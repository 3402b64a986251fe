// AngelCode BMFont fonts: the text form of the description, with the PNG page images it names,
// read into an engine font.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buffer.h"
#include "core/canvas.h"
#include "core/error.h"
#include "core/file_system.h"
#include "core/image.h"
#include "core/ptr.h"

namespace tov::bmfont {

// Reads a description in the text format ("info", "common", "page", "chars", "char", "kernings",
// "kerning" lines of key=value pairs, values optionally quoted) and opens each page image through
// `project`. Page names are paths inside the project: an empty or absolute name, or one holding
// ".." or a backslash, throws "Font page outside the project: <name>.". Glyph rectangles become
// texture coordinates of their page (pixels divided by the page size); sizes, offsets and advances
// are kept in font pixels. Needs a current OpenGL context for the page textures. The description is
// untrusted: every failure throws tov::error (or the file system's own error for a page that
// cannot be opened) naming the line, field or file at fault; the XML and binary forms are refused
// by name.
TOV_API font load(buffer const& description, file_system const& project);

namespace detail {

// A description as read and checked, with its pages decoded, before any OpenGL object is made:
// every page is page_width x page_height pixels, and every glyph rectangle lies inside its page.
struct font_contents {
    struct glyph {
        std::uint32_t id;
        long long x, y, width, height, xoffset, yoffset, xadvance, page;
    };
    struct kerning_pair {
        std::uint32_t first, second;
        int amount;
    };
    std::int32_t line_height;
    long long page_width;
    long long page_height;
    std::vector<ptr<image>> pages;  // in the order of their ids
    std::vector<glyph> glyphs;
    std::vector<kerning_pair> kernings;
};

// The reading half of load(), with its errors; needs no OpenGL context.
TOV_API font_contents read_font(buffer const& description, file_system const& project);

}  // namespace detail

}  // namespace tov::bmfont
