// Discovery of module files: the executable's directory, then the directories of
// TOVJS_MODULE_PATH (separated by ';'), each directory's files in file-name order.
#pragma once

#include <vector>

#include "host/module.h"
#include "tovjs/options.h"

namespace tovjs {

// Loads every module file found, in load order; throws on the first file that cannot be loaded.
std::vector<Module> initModules(Options const& options);

}  // namespace tovjs
