// A decoded sound: its shape and its bytes. The decoder fills it and a sound buffer reads it; the
// script module copies, moves and reads it with its own code, so it stays a plain record with
// exactly these members in this order.
#pragma once

#include "core/buffer.h"
#include "core/ptr.h"

namespace tov::sfx {

struct sample {
    unsigned long long channels = 0;
    unsigned long long sampling_rate = 0;
    unsigned long long bits_per_sample = 0;
    // Interleaved frames, 8-bit unsigned or 16-bit signed values in native byte order.
    tov::ptr<tov::buffer> data = tov::make_ptr<tov::buffer>();
};

}  // namespace tov::sfx
