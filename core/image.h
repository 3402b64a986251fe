// Images in main memory: 8-bit RGB or RGBA pixels, rows from the top, tightly packed, with their
// shared description (format, width, height).
#pragma once

#include <cstdint>
#include <vector>

#include "core/buffer.h"
#include "core/error.h"
#include "core/ptr.h"
#include "core/vec.h"

namespace tov {

enum class image_format : std::uint32_t {
    RGB = 0,
    RGBA = 1,
};

// Plain data, not validated: the image constructor checks it.
struct TOV_API image_info {
    image_info(image_format format, unsigned long long width, unsigned long long height) noexcept
        : format(format), width(width), height(height) {}

    image_format format;
    unsigned long long width;
    unsigned long long height;
};

class TOV_API image {
public:
    // Copies the first width x height x channels bytes of `data`; throws tov::image_error for an
    // unknown format, a byte count that does not fit in 64 bits, or too few bytes.
    image(tov::image_info const& info, buffer const& data);

    // Takes `pixels` as the image's own bytes, without a copy (a decoder writes its rows straight
    // into them); the same checks, and bytes beyond width x height x channels are dropped.
    image(tov::image_info const& info, std::vector<std::uint8_t>&& pixels);

    // The image's own description handle, shared.
    ptr<tov::image_info> image_info() const { return info_; }

    // Colour at `position` = (x, y), each channel in [0, 1]; alpha 1 for RGB.
    vec_t<float, 4> pixel(vec_t<unsigned int, 2> const& position) const;

    // The pixel bytes, as a texture uploads them.
    std::vector<std::uint8_t> const& data() const noexcept { return pixels_; }

    static unsigned int imageFormatToChannelCount(image_format format);

private:
    ptr<tov::image_info> info_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace tov
