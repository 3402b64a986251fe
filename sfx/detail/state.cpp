// Checked OpenAL calls, the registry of live contexts and the current-context guard.
//
// OpenAL deletes act on whatever context is current, and the script engine finalizes objects in any
// order, so every object that owns an OpenAL name keeps its context alive and makes it current around
// its own deletes.
#include "sfx/detail/state.h"

#include <string>
#include <unordered_map>

namespace tov::sfx::detail {

namespace {

char const* al_error_name(ALenum code) {
    switch (code) {
    case AL_INVALID_NAME: return "AL_INVALID_NAME";
    case AL_INVALID_ENUM: return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE: return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION: return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY: return "AL_OUT_OF_MEMORY";
    default: return "unknown OpenAL error";
    }
}

char const* alc_error_name(ALCenum code) {
    switch (code) {
    case ALC_NO_ERROR: return "no error reported";
    case ALC_INVALID_DEVICE: return "ALC_INVALID_DEVICE";
    case ALC_INVALID_CONTEXT: return "ALC_INVALID_CONTEXT";
    case ALC_INVALID_ENUM: return "ALC_INVALID_ENUM";
    case ALC_INVALID_VALUE: return "ALC_INVALID_VALUE";
    case ALC_OUT_OF_MEMORY: return "ALC_OUT_OF_MEMORY";
    default: return "unknown ALC error";
    }
}

// Contexts by their OpenAL handle. Weak entries: the registry never keeps a context alive.
std::unordered_map<ALCcontext*, std::weak_ptr<context_state>>& contexts() {
    static std::unordered_map<ALCcontext*, std::weak_ptr<context_state>> registry;
    return registry;
}

}  // namespace

void clear_al_error() noexcept { alGetError(); }

void check_al(char const* operation) {
    ALenum const code = alGetError();
    if (code != AL_NO_ERROR)
        throw tov::error(std::string(operation) + " failed: " + al_error_name(code) + ".");
}

char const* take_alc_error(ALCdevice* device) noexcept { return alc_error_name(alcGetError(device)); }

void throw_alc(ALCdevice* device, char const* operation) {
    throw tov::error(std::string(operation) + " failed: " + take_alc_error(device) + ".");
}

void check_alc(ALCdevice* device, char const* operation) {
    ALCenum const code = alcGetError(device);
    if (code != ALC_NO_ERROR)
        throw tov::error(std::string(operation) + " failed: " + alc_error_name(code) + ".");
}

std::shared_ptr<context_state> current_context() {
    ALCcontext* const handle = alcGetCurrentContext();
    if (handle) {
        auto const found = contexts().find(handle);
        if (found != contexts().end())
            if (auto state = found->second.lock())
                return state;
    }
    throw tov::error("No current audio context.");
}

void register_context(std::shared_ptr<context_state> const& state) { contexts()[state->handle] = state; }

context_state::~context_state() {
    contexts().erase(handle);
    if (alcGetCurrentContext() == handle)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(handle);
    alcGetError(device_handle);
    // `output` is released after this body: the device closes once its last context is gone.
}

buffer_state::~buffer_state() {
    scoped_current const in_owner(owner->handle);
    if (in_owner.active()) {
        clear_al_error();
        alDeleteBuffers(1, &name);
        clear_al_error();
    }
}

source_state::~source_state() {
    {
        scoped_current const in_owner(owner->handle);
        if (in_owner.active()) {
            clear_al_error();
            // Detaching first lets the buffer be deleted even if other code still refers to it.
            alSourceStop(name);
            alSourcei(name, AL_BUFFER, 0);
            alDeleteSources(1, &name);
            clear_al_error();
        }
    }
    // The buffer goes before the context it was made in.
    attached.reset();
    owner.reset();
}

scoped_current::scoped_current(ALCcontext* target) noexcept : previous_(alcGetCurrentContext()) {
    if (previous_ == target) {
        active_ = true;
        return;
    }
    switched_ = alcMakeContextCurrent(target) == ALC_TRUE;
    active_ = switched_;
    if (!switched_)
        alcGetError(nullptr);
}

scoped_current::~scoped_current() {
    if (switched_ && alcMakeContextCurrent(previous_) != ALC_TRUE)
        alcGetError(nullptr);
}

void scoped_current::require() const {
    if (!active_)
        throw tov::error("alcMakeContextCurrent failed: the audio context could not be made current.");
}

}  // namespace tov::sfx::detail
