// Reading a sprite-sheet description with nlohmann::json.
#include "core/sprite_sheet.h"

#include <cstdint>

#include <nlohmann/json.hpp>

namespace tov {

sprite_sheet::sprite_sheet(buffer const& json, ptr<tov::texture> atlas) : texture_(std::move(atlas)) {
    auto const root = nlohmann::json::parse(json.data(), json.data() + json.size());
    float const width = float(root.at("width").get<std::uint64_t>());
    float const height = float(root.at("height").get<std::uint64_t>());
    auto const& textures = root.at("textures");
    // Iterating null visits nothing, an array its elements, an object its member values in key
    // order, and any other value itself once (which then fails as an entry).
    for (auto const& entry : textures) {
        auto name = entry.at("name").get<std::string>();
        float const x = entry.at("x").get<float>();
        float const y = entry.at("y").get<float>();
        float const w = entry.at("width").get<float>();
        float const h = entry.at("height").get<float>();
        auto picture = make_ptr<tov::sprite>(texture_, mat_t<float, 3, 3>(1.0f), vec_t<float, 2>(w, h));
        picture->uv = make_ptr<rect_t<float, 2>>(vec_t<float, 2>(x / width, y / height),
                                                 vec_t<float, 2>((x + w) / width, (y + h) / height));
        sprites_.try_emplace(std::move(name), std::move(picture));
    }
}

ptr<tov::sprite> sprite_sheet::sprite(std::string_view name) const { return sprites_.at(std::string(name)); }

}  // namespace tov
