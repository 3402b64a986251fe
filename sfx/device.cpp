// Opening and closing output devices.
#include "sfx/device.h"

#include <string>

#include "sfx/detail/state.h"

namespace tov::sfx {

device::device() : device(nullptr) {}

device::device(char const* name) : state_(std::make_unique<detail::device_state>()) {
    alcGetError(nullptr);
    state_->handle = alcOpenDevice(name);
    if (!state_->handle) {
        // OpenAL's error name alone misleads: with no sound card it is ALC_OUT_OF_MEMORY.
        std::string const which = name ? "\"" + std::string(name) + "\"" : "the default device";
        throw tov::error("No audio output device could be opened (" + which +
                         " was asked for): alcOpenDevice failed with " + detail::take_alc_error(nullptr) + ".");
    }
}

device::~device() {
    // Contexts keep their device, so none is left on it here.
    alcCloseDevice(state_->handle);
    alcGetError(nullptr);
}

}  // namespace tov::sfx
