// The current context, device names and implementation strings.
#include "sfx/openal.h"

#include <cstring>

#include "sfx/detail/state.h"

namespace tov::sfx {

namespace {

// An implementation string of the current context, "" when none is current.
char const* current_string(ALenum which, char const* operation) {
    // Without a current context alGetString is not called at all, so each of the four strings
    // reads "" then, as the tests expect.
    if (!alcGetCurrentContext())
        return "";
    // Clearing first means check_al throws only for an error this alGetString raised, not one left
    // by an earlier call.
    detail::clear_al_error();
    char const* const text = alGetString(which);
    detail::check_al(operation);
    return text ? text : "";
}

}  // namespace

bool make_current() {
    // A null context leaves none current; alcMakeContextCurrent takes no device, so its failure is
    // read from the device-less error state.
    if (alcMakeContextCurrent(nullptr) != ALC_TRUE)
        detail::throw_alc(nullptr, "alcMakeContextCurrent");
    return true;
}

bool make_current(context const& active) {
    if (alcMakeContextCurrent(detail::access::of(active)->handle) != ALC_TRUE)
        detail::throw_alc(nullptr, "alcMakeContextCurrent");
    return true;
}

std::string default_device() {
    // Drops an earlier device-less error first, so the check names this call's error.
    alcGetError(nullptr);
    char const* const name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    detail::check_alc(nullptr, "alcGetString(ALC_DEFAULT_DEVICE_SPECIFIER)");
    return name ? name : "";
}

std::vector<std::string> enumerate_devices() {
    alcGetError(nullptr);
    // A list of NUL-terminated names ended by an empty one.
    char const* names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    detail::check_alc(nullptr, "alcGetString(ALC_DEVICE_SPECIFIER)");
    std::vector<std::string> result;
    // Each step skips a name and its NUL, and the empty name ends the loop: "a\0bc\0\0" yields
    // {"a", "bc"}, and a null list yields an empty vector.
    for (; names && *names; names += std::strlen(names) + 1)
        result.emplace_back(names);
    return result;
}

char const* openal_vendor() { return current_string(AL_VENDOR, "alGetString(AL_VENDOR)"); }
char const* openal_version() { return current_string(AL_VERSION, "alGetString(AL_VERSION)"); }
char const* openal_renderer() { return current_string(AL_RENDERER, "alGetString(AL_RENDERER)"); }
char const* openal_extensions() { return current_string(AL_EXTENSIONS, "alGetString(AL_EXTENSIONS)"); }

}  // namespace tov::sfx
