// Frame choice by index and by time.
#include "pyxel/animation.h"

#include <cmath>
#include <sstream>
#include <string>

namespace tov::pyxel {

namespace {

// The search below adds the durations in the same order, so the last frame ends at this total.
float total_duration(std::vector<ptr<frame>> const& frames) {
    float total = 0.0f;
    for (auto const& f : frames)
        total += f->duration;
    return total;
}

}  // namespace

frame::frame(float duration_, ptr<tov::sprite> sprite_) : duration(duration_), sprite(std::move(sprite_)) {}

animation::animation(std::vector<ptr<pyxel::frame>> frames)
    : frames_(std::move(frames)), built_duration_(total_duration(frames_)) {}

ptr<frame> animation::frame(unsigned long long index) const {
    if (index >= frames_.size())
        throw range_error("Frame index " + std::to_string(index) + " is out of range: the animation has " +
                          std::to_string(frames_.size()) + " frames.");
    return frames_[index];
}

ptr<frame> animation::frame_at(float time) const {
    if (!std::isfinite(time) || time < 0.0f) {
        std::ostringstream text;
        text << "Animation time must be a finite number of milliseconds at or above zero, not " << time << ".";
        throw error(text.str());
    }
    if (frames_.empty())
        throw error("The animation has no frames.");
    float const total = total_duration(frames_);
    if (!(total > 0.0f))
        return frames_.front();
    if (time >= total)
        time = std::fmod(time, total);
    float end = 0.0f;
    for (auto const& f : frames_) {
        end += f->duration;
        if (time < end)
            return f;
    }
    return frames_.back();
}

}  // namespace tov::pyxel
