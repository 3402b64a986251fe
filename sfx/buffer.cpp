// Sound buffers made from samples. The sample's fields come from scripts, so each is checked before
// OpenAL sees it.
#include "sfx/buffer.h"

#include <climits>
#include <string>

#include "sfx/detail/state.h"

namespace tov::sfx {

namespace {

[[noreturn]] void refuse(std::string const& what) { throw tov::error("Unsupported sample: " + what + "."); }

// Checks each field against what OpenAL and the constructor's ALsizei casts accept, then maps
// channels and bits to a format; for example, 2 channels of 16 bits gives AL_FORMAT_STEREO16.
ALenum checked_format(sample const& from) {
    if (from.channels != 1 && from.channels != 2)
        refuse(std::to_string(from.channels) + " channels (1 or 2 supported)");
    if (from.bits_per_sample != 8 && from.bits_per_sample != 16)
        refuse(std::to_string(from.bits_per_sample) + " bits per sample (8 or 16 supported)");
    // The upper bound keeps the rate within the ALsizei cast in the constructor.
    if (from.sampling_rate == 0 || from.sampling_rate > INT_MAX)
        refuse("sampling rate " + std::to_string(from.sampling_rate) + " (1 to " + std::to_string(INT_MAX) +
               " supported)");
    if (!from.data.block())
        refuse("no data");
    std::size_t const size = from.data->size();
    if (size > INT_MAX)
        refuse(std::to_string(size) + " bytes of data (at most " + std::to_string(INT_MAX) + " supported)");
    // Bytes per frame: 2 channels × 16 bits / 8 = 4, so a 10-byte block is refused.
    std::size_t const frame = from.channels * from.bits_per_sample / 8;
    if (size % frame != 0)
        refuse(std::to_string(size) + " bytes of data, not a whole number of " + std::to_string(frame) +
               "-byte frames");
    if (from.channels == 1)
        return from.bits_per_sample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return from.bits_per_sample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

buffer::buffer(sample const& from) {
    ALenum const format = checked_format(from);
    // Asked for before a name is generated, so a missing context fails before anything needs
    // deleting.
    auto owner = detail::current_context();
    // Clears any earlier error so check_al reports only what alGenBuffers raised.
    detail::clear_al_error();
    ALuint name = 0;
    alGenBuffers(1, &name);
    detail::check_al("alGenBuffers");
    // From here the state deletes the name, also when filling it fails.
    auto state = std::make_shared<detail::buffer_state>();
    state->name = name;
    state->owner = std::move(owner);
    alBufferData(name, format, from.data->data(), static_cast<ALsizei>(from.data->size()),
                 static_cast<ALsizei>(from.sampling_rate));
    detail::check_al("alBufferData");
    // Assigned last, so a buffer whose data failed to load never holds a state.
    state_ = std::move(state);
}

buffer::~buffer() = default;

}  // namespace tov::sfx
