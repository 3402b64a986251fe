// Ogg Opus decoding into a sample.
#pragma once

#include "core/buffer.h"
#include "core/error.h"
#include "sfx/sample.h"

namespace tov::sfx {

// The longest sound decoded: 10 minutes at 48 kHz, about 110 MiB of stereo. Opus packets of a byte
// or two can stand for 120 ms each, so a few kilobytes of stream could otherwise decode to gigabytes.
inline constexpr unsigned long long max_ogg_opus_frames = 48000ull * 60 * 10;

// Decodes a whole Ogg Opus stream to 16-bit values at 48 kHz: mono when every link of the stream is
// mono, stereo otherwise. Throws, returning nothing, when the bytes are not Ogg Opus, the stream is
// damaged or cut short, or it is (or claims to be) longer than max_ogg_opus_frames per channel.
TOV_API sample load_ogg_opus(tov::buffer const& encoded);

}  // namespace tov::sfx
