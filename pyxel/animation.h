// Frames and animations of a Pyxel Edit document: a frame is a display duration in milliseconds
// and the sprite that shows its tile; an animation is a looping sequence of frames.
#pragma once

#include <vector>

#include "core/canvas.h"
#include "core/error.h"
#include "core/ptr.h"

namespace tov::pyxel {

struct TOV_API frame {
    frame(float duration, ptr<tov::sprite> sprite);

    float duration;
    ptr<tov::sprite> sprite;
};

class TOV_API animation {
public:
    explicit animation(std::vector<ptr<pyxel::frame>> frames);

    // The frame at `index`; an index at or past the end throws tov::range_error naming both.
    ptr<pyxel::frame> frame(unsigned long long index) const;
    unsigned long long frame_count() const noexcept { return frames_.size(); }

    // The frame showing `time` milliseconds after the start, looping: a time at or past the total
    // duration wraps around it, and a total of 0 shows the first frame. Frames are shared with
    // scripts, so the durations are read as they are now. A time that is not a finite number at or
    // above zero, or an animation without frames, throws tov::error. The time is a double: a
    // float holds whole milliseconds only up to 2^24 (4.7 hours of play).
    ptr<pyxel::frame> frame_at(double time) const;

private:
    std::vector<ptr<pyxel::frame>> frames_;
    float built_duration_;  // the total when the animation was built; kept for copies only
};

}  // namespace tov::pyxel
