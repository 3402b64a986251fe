// Frame choice by index and by time.
#include "pyxel/animation.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace tov::pyxel {

namespace {

// In doubles, the frames' float durations add up exactly (or, with extreme ranges of values, the
// same way here and in the search of frame_at, which adds them in the same order): the last frame
// ends at this total.
double total_duration(std::vector<ptr<frame>> const& frames) {
    double total = 0.0;
    for (auto const& f : frames)
        total += f->duration;
    return total;
}

}  // namespace

frame::frame(float duration_, ptr<tov::sprite> sprite_) : duration(duration_), sprite(std::move(sprite_)) {}

animation::animation(std::vector<ptr<pyxel::frame>> frames) : frames_(std::move(frames)) {
    // Past the float range a conversion would be undefined: the float total is infinite there.
    double const total = total_duration(frames_);
    built_duration_ =
        total <= std::numeric_limits<float>::max() ? static_cast<float>(total) : std::numeric_limits<float>::infinity();
}

ptr<frame> animation::frame(unsigned long long index) const {
    if (index >= frames_.size())
        throw range_error("Frame index " + std::to_string(index) + " is out of range: the animation has " +
                          std::to_string(frames_.size()) + " frames.");
    return frames_[index];
}

ptr<frame> animation::frame_at(double time) const {
    if (!std::isfinite(time) || time < 0.0) {
        std::ostringstream text;
        text << "Animation time must be a finite number of milliseconds at or above zero, not " << time << ".";
        throw error(text.str());
    }
    if (frames_.empty())
        throw error("The animation has no frames.");
    // fmod's remainder is exact, so the position in the loop of any time is its true one.
    double const total = total_duration(frames_);
    if (!(total > 0.0))
        return frames_.front();
    if (time >= total)
        time = std::fmod(time, total);
    double end = 0.0;
    for (auto const& f : frames_) {
        end += f->duration;
        if (time < end)
            return f;
    }
    return frames_.back();
}

}  // namespace tov::pyxel
