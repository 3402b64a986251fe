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
        std::string const which = name ? "\"" + std::string(name) + "\"" : "the default device";
        throw tov::error("alcOpenDevice failed for " + which + ": " + detail::take_alc_error(nullptr) + ".");
    }
}

device::~device() {
    // Contexts keep their device, so none is left on it here.
    alcCloseDevice(state_->handle);
    alcGetError(nullptr);
}

}  // namespace tov::sfx
