// The application object: the settings, the loaded module files and the script environment. The
// member order is the shut-down order in reverse: the script heap goes before any module file is
// unloaded, because script objects made by a module are finalized through that module's code.
#pragma once

#include <vector>

#include "host/duktape_env.h"
#include "host/module.h"
#include "tovjs/options.h"

namespace tovjs {

class TovraJS {
public:
    // Loads every module file, then builds the script environment over them.
    explicit TovraJS(Options const& options);
    TovraJS(TovraJS const&) = delete;
    TovraJS& operator=(TovraJS const&) = delete;

    // Writes the documentation when a documentation path is set; otherwise runs the project.
    void run();
    // The documentation driver: every module's generateDoc, twice, one ".rst" file per module.
    void generateDukDoc();

private:
    Options options;
    std::vector<Module> modules;
    DuktapeEnv env;
};

}  // namespace tovjs
