// Ogg Opus decoding into a sample.
#pragma once

#include "core/buffer.h"
#include "core/error.h"
#include "sfx/sample.h"

namespace tov::sfx {

// Decodes a whole Ogg Opus stream to 16-bit values at 48 kHz: mono when every link of the stream is
// mono, stereo otherwise. Throws, returning nothing, when the bytes are not Ogg Opus or the stream is
// damaged or cut short.
TOV_API sample load_ogg_opus(tov::buffer const& encoded);

}  // namespace tov::sfx
