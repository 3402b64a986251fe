// Fuzz target: the PNG decoder on arbitrary bytes. Every failure must be an image error; a
// decoded image must hold exactly width x height x channels bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/image_loaders.h"
#include "tests/support/fuzz_heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    tov::buffer const bytes(std::string_view(reinterpret_cast<char const*>(data), size));
    try {
        tov::image const decoded = tov::load_png(bytes);
        auto const& info = *decoded.image_info();
        if (decoded.data().size() != info.width * info.height * tov::image::imageFormatToChannelCount(info.format))
            __builtin_trap();
    } catch (tov::image_error const&) {
    }
    return 0;
}
