// Process-wide audio state: the current context, the devices the system offers and the names of the
// OpenAL implementation.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "sfx/context.h"

namespace tov::sfx {

// Leaves no context current. Returns true; a failure throws.
TOV_API bool make_current();
// Makes the context current. Returns true; a failure throws.
TOV_API bool make_current(context const& active);

// Name of the default output device ("" when the system names none).
TOV_API std::string default_device();
// Names of the output devices, in the system's order.
TOV_API std::vector<std::string> enumerate_devices();

// Strings of the current context's implementation; "" when no context is current.
TOV_API char const* openal_vendor();
TOV_API char const* openal_version();
TOV_API char const* openal_renderer();
TOV_API char const* openal_extensions();

}  // namespace tov::sfx
