// The host's command line and the project's "setup.json", read into one tovjs::Options record.
#pragma once

#include <optional>

#include "tovjs/options.h"

namespace tovjs {

// Parses the command line, locates the executable and reads "setup.json". Returns nothing after
// printing the usage text (option "help"); throws on every failure.
std::optional<Options> optionsFromCommandLine(int argc, char** argv);

}  // namespace tovjs
