// Sources: attaching a buffer and playing it, each in the source's own context.
#include "sfx/source.h"

#include "sfx/detail/state.h"

namespace tov::sfx {

source::source() {
    auto owner = detail::current_context();
    detail::clear_al_error();
    ALuint name = 0;
    alGenSources(1, &name);
    detail::check_al("alGenSources");
    state_ = std::make_unique<detail::source_state>();
    state_->name = name;
    state_->owner = std::move(owner);
}

source::~source() = default;

void source::set_buffer(buffer const& sound) {
    auto const& sound_state = detail::access::of(sound);
    // OpenAL buffer names are only unique per device: a foreign name could select another buffer.
    if (sound_state->owner->device_handle != state_->owner->device_handle)
        throw tov::error("The sound buffer belongs to another audio device than the source.");
    detail::scoped_current const in_owner(state_->owner->handle);
    in_owner.require();
    detail::clear_al_error();
    // OpenAL takes a new buffer only on a source that is not playing or paused: the sound playing
    // ends here, as switching a channel's sound means.
    alSourceStop(state_->name);
    detail::check_al("alSourceStop");
    alSourcei(state_->name, AL_BUFFER, static_cast<ALint>(sound_state->name));
    detail::check_al("alSourcei(AL_BUFFER)");
    state_->attached = sound_state;
}

void source::play() {
    detail::scoped_current const in_owner(state_->owner->handle);
    in_owner.require();
    detail::clear_al_error();
    alSourcePlay(state_->name);
    detail::check_al("alSourcePlay");
}

}  // namespace tov::sfx
