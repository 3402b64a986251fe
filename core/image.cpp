// Image construction and pixel reads.
#include "core/image.h"

#include <string>
#include <utility>

namespace tov {

namespace {

// width x height x channels, or throws when it does not fit in 64 bits.
unsigned long long byte_count(tov::image_info const& info, unsigned int channels) {
    // __builtin_mul_overflow stores the wrapped product and returns true on overflow, so either
    // step throws. For example, 2^32 x 2^32 pixels already overflows at the first step, before the
    // channel count is applied.
    unsigned long long count;
    if (__builtin_mul_overflow(info.width, info.height, &count) ||
        __builtin_mul_overflow(count, static_cast<unsigned long long>(channels), &count))
        throw image_error("Image size too large: " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                          " pixels.");
    return count;
}

}  // namespace

// The switch has no default, so an image_format value outside RGB and RGBA falls through to the
// throw.
unsigned int image::imageFormatToChannelCount(image_format format) {
    switch (format) {
    case image_format::RGB: return 3;
    case image_format::RGBA: return 4;
    }
    throw image_error("Unsupported image format.");
}

// info_ is a new shared copy of info. byte_count runs before the size test, so an overflowing size
// throws its own message first.
image::image(tov::image_info const& info, buffer const& data) : info_(make_ptr<tov::image_info>(info)) {
    unsigned long long const n = byte_count(info, imageFormatToChannelCount(info.format));
    if (data.size() < n)
        throw image_error("Data size too small to create image of specified parameters.");
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(data.data());
    pixels_.assign(bytes, bytes + n);
}

image::image(tov::image_info const& info, std::vector<std::uint8_t>&& pixels) : info_(make_ptr<tov::image_info>(info)) {
    unsigned long long const n = byte_count(info, imageFormatToChannelCount(info.format));
    if (pixels.size() < n)
        throw image_error("Data size too small to create image of specified parameters.");
    // The vector can only shrink here, because its size is at least n.
    pixels.resize(n);
    pixels_ = std::move(pixels);
}

vec_t<float, 4> image::pixel(vec_t<unsigned int, 2> const& position) const {
    tov::image_info const& info = *info_;
    unsigned long long const x = position[0];
    unsigned long long const y = position[1];
    if (x >= info.width || y >= info.height)
        throw range_error("");
    unsigned int const channels = imageFormatToChannelCount(info.format);
    // The description is shared: if someone changed it after construction, never read past the bytes.
    unsigned long long const offset = (info.width * y + x) * channels;
    // The test subtracts rather than adding, so offset + channels cannot wrap.
    if (offset > pixels_.size() || pixels_.size() - offset < channels)
        throw range_error("");
    vec_t<float, 4> colour;
    // A byte of 255 gives 1.0f. For RGB, c = 3 finds no byte and takes 1.0f as alpha.
    for (unsigned int c = 0; c < 4; ++c)
        colour[c] = c < channels ? pixels_[offset + c] / 255.0f : 1.0f;
    return colour;
}

}  // namespace tov
