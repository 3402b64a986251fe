// Fuzz target: a Pyxel Edit document read and checked up to the point where its texture would be
// made. An input starting with "PK" is the whole archive. Any other input is "docData.json", stored
// (so that its text mutates freely under the archive's checksums) in an archive beside four layer
// images of 16 x 16 pixels: "layer0.png" RGBA, "layer1.png" RGB, "layer2.png" gray with alpha, and
// "layer3.png" 8 x 8 RGBA. Every failure must be an engine error; a document read must hold
// together: an RGBA canvas of its size, every animation's tiles inside the grid.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tests/fixtures.h"
#include "pyxel/doc.h"
#include "tests/support/fuzz_heap_limit.h"

namespace {

// A square image of `side` rows of `bytes_per_pixel` * side bytes, in a simple pattern.
std::string layer(std::uint32_t side, int color_type, std::size_t bytes_per_pixel) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < side; ++y) {
        std::string row;
        for (std::size_t x = 0; x < side * bytes_per_pixel; ++x)
            row += char((x * 37 + y * 11) & 0xFF);
        rows.push_back(row);
    }
    return fixtures::png(side, side, 8, color_type, rows);
}

tov::buffer archive_around(std::string_view doc_data) {
    static std::vector<fixtures::zip_entry> const layers = {
        {"layer0.png", layer(16, 6, 4)},
        {"layer1.png", layer(16, 2, 3)},
        {"layer2.png", layer(16, 4, 2)},
        {"layer3.png", layer(8, 6, 4)},
    };
    std::vector<fixtures::zip_entry> entries = layers;
    entries.push_back({"docData.json", std::string(doc_data)});
    return fixtures::to_buffer(fixtures::zip(entries));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    tov::buffer const archive = input.substr(0, 2) == "PK" ? tov::buffer(input) : archive_around(input);
    try {
        auto const contents = tov::pyxel::detail::read_doc(archive);
        auto const& info = *contents.image->image_info();
        if (info.format != tov::image_format::RGBA || info.width < 1 || info.height < 1 ||
            contents.image->data().size() != info.width * info.height * 4)
            __builtin_trap();
        if (contents.tile_width < 1 || contents.tile_height < 1 ||
            contents.tile_width > static_cast<long long>(info.width) ||
            contents.tile_height > static_cast<long long>(info.height))
            __builtin_trap();
        long long const tiles = static_cast<long long>(info.width) / contents.tile_width *
                                (static_cast<long long>(info.height) / contents.tile_height);
        for (auto const& animation : contents.animations) {
            if (animation.base_tile < 0 ||
                animation.base_tile + static_cast<long long>(animation.durations.size()) > tiles)
                __builtin_trap();
            for (float duration : animation.durations)
                if (!std::isfinite(duration) || duration < 0.0f)
                    __builtin_trap();
        }
    } catch (tov::error const&) {
    }
    return 0;
}
