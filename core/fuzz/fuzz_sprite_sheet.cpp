// Fuzz target: the sprite-sheet description reader on arbitrary text. Every failure must be one of
// the refusals the reader documents: the JSON library's exceptions, or an engine error for an atlas
// size out of range or a name that crowds its hash bucket.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/sprite_sheet.h"
#include "tests/support/fuzz_heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    tov::buffer const json(std::string_view(reinterpret_cast<char const*>(data), size));
    try {
        tov::sprite_sheet const sheet(json, tov::ptr<tov::texture>());
    } catch (nlohmann::json::exception const&) {
    } catch (tov::error const&) {
    }
    return 0;
}
