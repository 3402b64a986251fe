// The host's command line and the project's "setup.json", read into one tovjs::Options record.
#pragma once

#include <optional>

#include "tovjs/options.h"

namespace tovjs {

// Parses the command line, locates the executable and reads "setup.json". Returns nothing after
// printing the usage text (option "help"); throws on every failure: boost::program_options::error
// for the command line, tov::error when "setup.json" cannot be read, nlohmann::json::exception when
// it is not a JSON object with a string "main".
std::optional<Options> optionsFromCommandLine(int argc, char** argv);

}  // namespace tovjs
