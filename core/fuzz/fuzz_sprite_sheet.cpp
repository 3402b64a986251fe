// Fuzz target: the sprite-sheet description reader on arbitrary text. Every failure must be one of
// the JSON library's exceptions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/sprite_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    tov::buffer const json(std::string_view(reinterpret_cast<char const*>(data), size));
    try {
        tov::sprite_sheet const sheet(json, tov::ptr<tov::texture>());
    } catch (nlohmann::json::exception const&) {
    }
    return 0;
}
