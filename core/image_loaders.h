// Image decoders: PNG through libpng, a JPEG entry point that decodes nothing, and a general
// loader that tries PNG, then JPEG.
#pragma once

#include "core/buffer.h"
#include "core/error.h"
#include "core/image.h"

namespace tov {

// 16-bit samples become 8-bit, gray becomes RGB, sub-byte samples one byte each; palette images
// are refused. Every failure is a tov::image_error beginning "PNG error: " (or the image
// constructor's own message).
TOV_API image load_png(buffer const& data);

// Always throws tov::image_error "Not implemented.".
TOV_API image load_jpeg(buffer const& data);

// PNG, else JPEG, else tov::image_error "Failed to load image."; other exceptions pass through.
TOV_API image load_image(buffer const& data);

}  // namespace tov
