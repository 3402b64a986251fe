// Module "tovra-bmfont": one function, `load`, that reads a BMFont text description from a Buffer
// into a core Font (with the core prototype) for the canvas to print with. Page images are read
// from the project directory that the host's options name.
#include <string>

#include "bmfont/load.h"
#include "tovjs/core_prototypes.h"
#include "tovjs/module_entry.h"

namespace bmfont_module {
namespace {

// The project directory of the heap that registered the module last (the host runs one heap).
std::string projectDirectory;

tov::font load(tov::buffer const& description) { return tov::bmfont::load(description, projectDirectory); }

template <typename Policy, typename... Args>
void processModule(tovjs::Options const&, Args&&... args) {
    Policy::template registerFunction<&load>("load", args...);
}

// After the walk: `load` reads page images below the project directory of the host's settings.
void keepProjectDirectory(duk_context*, tovjs::Options const& options) { projectDirectory = options.projectDirectory; }

}  // namespace
}  // namespace bmfont_module

TOVJS_MODULE("tovra-bmfont", bmfont_module::processModule, bmfont_module::keepProjectDirectory)
