// Console output: one line per call, the text written as given (NUL bytes and line breaks included).
#pragma once

#include <string_view>

#include "core/error.h"

namespace tov {

// The text, then one "\n", on standard output. Failures of the stream are ignored.
TOV_API void print(std::string_view text);

// The same on standard error.
TOV_API void print_error(std::string_view text);

}  // namespace tov
