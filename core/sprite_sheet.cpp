// Reading a sprite-sheet description with nlohmann::json.
#include "core/sprite_sheet.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/bucket_limit.h"

namespace tov {

namespace {

// The atlas size as an unsigned integer, as the JSON reader converts it; a fractional value is
// truncated. A floating-point value no 64-bit unsigned integer holds is refused here, since
// converting it would be undefined.
float atlas_size(nlohmann::json const& root, char const* key) {
    auto const& value = root.at(key);
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!(d > -1.0 && d < 18446744073709551616.0))
            throw error(std::string("Sprite sheet \"") + key + "\" out of range: " + value.dump());
    }
    return float(value.get<std::uint64_t>());
}

// A name as messages show it: its JSON text in ASCII, cut short after 64 bytes (a name can be as
// long as the file).
std::string shown_name(std::string const& name) {
    std::string const text = nlohmann::json(name).dump(-1, ' ', true);
    return text.size() <= 64 ? text : text.substr(0, 64) + "...";
}

}  // namespace

sprite_sheet::sprite_sheet(buffer const& json, ptr<tov::texture> atlas) : texture_(std::move(atlas)) {
    auto const root = nlohmann::json::parse(json.data(), json.data() + json.size());
    float const width = atlas_size(root, "width");
    float const height = atlas_size(root, "height");
    auto const& textures = root.at("textures");
    // Reserved for every entry, so the bucket count stays while the names go in (see bucket_limit.h).
    sprites_.reserve(textures.size());
    // Iterating null visits nothing, an array its elements, an object its member values in key
    // order, and any other value itself once (which then fails as an entry).
    for (auto const& entry : textures) {
        auto name = entry.at("name").get<std::string>();
        if (bucket_full(sprites_, name))
            throw error("Sprite sheet name " + shown_name(name) + " exceeds the limit of " +
                        std::to_string(max_bucket_keys) + " names per hash bucket.");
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
