// Image decoders: PNG through libpng, a JPEG entry point that decodes nothing, and a general
// loader that tries PNG, then JPEG.
#pragma once

#include <cstdint>
#include <optional>

#include "core/buffer.h"
#include "core/error.h"
#include "core/image.h"

namespace tov {

// The most pixels an image decoded from a file may have: 8192 x 8192, 256 MiB as RGBA. The
// loaders refuse a larger image from its header, before anything is allocated for it.
inline constexpr unsigned long long max_image_pixels = 8192ull * 8192;

// How far the image data stream of a PNG may go on (in bytes inflated) past the image's rows.
inline constexpr unsigned long long max_image_data_past_rows = 16ull << 20;

// 16-bit samples become 8-bit, gray becomes RGB, sub-byte samples one byte each; palette images
// are refused. Every failure is a tov::image_error beginning "PNG error: " (or the image
// constructor's own message). Palette images, images over max_image_pixels and headers claiming
// more pixels than the image data chunks can hold are refused before any row is decoded; the
// rows are decoded into the image's own bytes, so a load takes about one image of memory. An image
// data stream that goes on past the rows for more than max_image_data_past_rows bytes is refused
// once the rows are decoded, before the rest of it is inflated, so a load takes about the time
// that the image does.
TOV_API image load_png(buffer const& data);

// The width and height that a PNG's header chunk claims, read without decoding anything, so that a
// caller can refuse a size before anything is allocated for it. Nothing when the bytes do not
// start with the PNG signature and a header chunk; the claim itself is not checked.
struct png_size {
    std::uint32_t width;
    std::uint32_t height;
};
TOV_API std::optional<png_size> read_png_size(buffer const& data);

// Always throws tov::image_error "Not implemented.".
TOV_API image load_jpeg(buffer const& data);

// PNG, else JPEG, else tov::image_error "Failed to load image."; other exceptions pass through.
TOV_API image load_image(buffer const& data);

}  // namespace tov
