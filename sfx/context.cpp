// Creating contexts and taking them down.
#include "sfx/context.h"

#include <utility>

#include "sfx/detail/state.h"

namespace tov::sfx {

context::context(tov::ptr<device> output) {
    ALCdevice* const device_handle = detail::access::of(*output).handle;
    alcGetError(device_handle);
    ALCcontext* const handle = alcCreateContext(device_handle, nullptr);
    if (!handle)
        detail::throw_alc(device_handle, "alcCreateContext");
    state_ = std::make_shared<detail::context_state>();
    state_->handle = handle;
    state_->device_handle = device_handle;
    state_->output = std::move(output);
    detail::register_context(state_);
}

context::~context() {
    // Sources and buffers may keep the OpenAL context a while longer; it stops being current now.
    if (alcGetCurrentContext() == state_->handle && alcMakeContextCurrent(nullptr) != ALC_TRUE)
        alcGetError(nullptr);
}

}  // namespace tov::sfx
