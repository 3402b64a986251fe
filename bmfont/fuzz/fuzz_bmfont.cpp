// Fuzz target: a BMFont text description read and checked, its pages decoded and its glyph and
// kerning maps filled, up to the point where the page textures would be made. Pages are looked up in the library tests'
// data directory: "font_0.png" (16x8, beside "font.fnt"), "fuzz_page_16384.png" (a 1-bit gray page of 16384 x 16384
// pixels in 33 KB, for descriptions of that size to amplify) and "fuzz_page_8192_0.png" to
// "_2.png" (three distinct pages of 8192 x 8192 in 8 KB each, for fonts whose pages add up). Every
// failure must be an engine error; a font read must hold together: pages of the common size, every
// glyph inside its page, no bucket of its maps holding more than tov::max_bucket_keys keys.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bmfont/load.h"
#include "core/bucket_limit.h"
#include "tests/support/fuzz_heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    tov::buffer const description(std::string_view(reinterpret_cast<char const*>(data), size));
    try {
        auto const contents = tov::bmfont::detail::read_font(description, BMFONT_PAGE_DIR);
        if (contents.line_height < 1 || contents.page_width < 1 || contents.page_height < 1)
            __builtin_trap();
        for (auto const& page : contents.pages) {
            auto const& info = *page->image_info();
            if (static_cast<long long>(info.width) != contents.page_width ||
                static_cast<long long>(info.height) != contents.page_height)
                __builtin_trap();
        }
        for (auto const& glyph : contents.glyphs)
            if (glyph.page < 0 || static_cast<std::size_t>(glyph.page) >= contents.pages.size() || glyph.x < 0 ||
                glyph.y < 0 || glyph.width < 0 || glyph.height < 0 || glyph.x + glyph.width > contents.page_width ||
                glyph.y + glyph.height > contents.page_height)
                __builtin_trap();
        tov::font font;
        tov::bmfont::detail::add_glyphs(font, contents);
        for (std::size_t b = 0; b < font.chars.bucket_count(); ++b)
            if (font.chars.bucket_size(b) > tov::max_bucket_keys)
                __builtin_trap();
        for (std::size_t b = 0; b < font.kerning.bucket_count(); ++b)
            if (font.kerning.bucket_size(b) > tov::max_bucket_keys)
                __builtin_trap();
    } catch (tov::error const&) {
    }
    return 0;
}
