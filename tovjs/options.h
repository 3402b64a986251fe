// The host's settings: one plain value record filled from the command line, the executable's
// location and the project's "setup.json". Every module's registerModule receives the script
// environment's copy by const reference; the core module builds a default-valued one of its own
// when it writes documentation, so the defaults below are part of the modules' interface.
#pragma once

#include <cstdint>
#include <string>

namespace tovjs {

struct Options {
    // Default of projectDirectory and of the command line's project path.
    static constexpr char defaultProjectDirPath[] = "demo";

    // Directory holding the running executable: the first place searched for module files.
    std::string workingDirectory;
    // Root of the project's files: "setup.json", the main script and project modules.
    std::string projectDirectory = defaultProjectDirPath;
    // Project-relative path of the main script ("main" of "setup.json").
    std::string mainScript;
    // Output directory of the documentation driver; empty means that the project is run.
    std::string docPath;
    // TCP port of the debugger listener (debug flavour only).
    std::uint16_t debugPort = 26972;
};

}  // namespace tovjs
