// A Pyxel Edit document as the editor saves it: a ZIP archive holding "docData.json" (canvas size,
// tile grid, layers, animations) and one PNG per layer ("layer<i>.png"). Loading composites the
// visible layers into one image and texture and makes one sprite per animation frame.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/buffer.h"
#include "core/image.h"
#include "core/ptr.h"
#include "core/texture.h"
#include "pyxel/animation.h"

namespace tov::pyxel {

namespace detail {

// A document as read and checked, before any OpenGL object is made from it: the composited canvas
// and the tile grid, and per animation (in the document's order) its first tile and the duration of
// each frame. Every animation's tiles lie inside the grid.
struct doc_contents {
    struct animation {
        std::string name;
        long long base_tile;
        std::vector<float> durations;
    };
    ptr<tov::image> image;
    long long tile_width;
    long long tile_height;
    std::vector<animation> animations;
};

// The reading half of doc's constructor, with its errors; needs no OpenGL context.
TOV_API doc_contents read_doc(buffer const& archive);

}  // namespace detail

class TOV_API doc {
public:
    // Reads the archive; needs a current OpenGL context for the texture. The document is
    // untrusted: every failure throws tov::error naming the entry or field at fault. Canvases of
    // up to 4096 x 4096 pixels, visible layers of up to 64 Mi pixels in all (four of the largest
    // canvas), up to 65536 animation frames in all and a "docData.json" of up to 4 MiB are read.
    // A layer's PNG is read up to its end chunk, which nothing may follow, and up to what its
    // header's image can need; the visible layers' PNGs take at most 4 bytes a visible layer pixel,
    // 1 KiB a layer and 1 MiB in all, and what is not image data (chunk framing, chunks other than
    // IDAT) at most 1 KiB a layer and 1 MiB of that. An animation name that would crowd its hash
    // bucket past tov::max_bucket_keys names is refused before the texture is made.
    explicit doc(buffer const& archive);

    // The composited canvas, RGBA, rows from the top.
    ptr<tov::image> image() const { return image_; }

    // The animation of that name; an unknown name throws tov::error "Animation not found: <name>.".
    ptr<pyxel::animation> animation(std::string_view name) const;

private:
    ptr<tov::image> image_;
    ptr<tov::texture> texture_;
    std::unordered_map<std::string, ptr<pyxel::animation>> animations_;
};

}  // namespace tov::pyxel
