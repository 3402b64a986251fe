// A texture atlas with its JSON description: one sprite per named picture, all sharing the atlas
// texture, handed out by name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/buffer.h"
#include "core/canvas.h"
#include "core/error.h"
#include "core/ptr.h"
#include "core/texture.h"

namespace tov {

class TOV_API sprite_sheet {
public:
    // Parses {"width", "height", "textures": [{"name", "x", "y", "width", "height"}, ...]} (the
    // entries may also be the member values of an object, or null for none). The JSON reader's
    // exceptions pass through; an atlas size that no unsigned 64-bit integer holds throws tov::error
    // "Sprite sheet \"width\" out of range: <value>" (or "height"). The first entry of a repeated
    // name wins. A name that would crowd its hash bucket past tov::max_bucket_keys names throws
    // tov::error "Sprite sheet name \"<name>\" exceeds the limit of 64 names per hash bucket.".
    sprite_sheet(buffer const& json, ptr<tov::texture> atlas);

    // The shared sprite of that name; an unknown name throws std::out_of_range "unordered_map::at".
    ptr<tov::sprite> sprite(std::string_view name) const;

private:
    ptr<tov::texture> texture_;
    std::unordered_map<std::string, ptr<tov::sprite>> sprites_;
};

}  // namespace tov
