// The host program: settings, the two directory lines, the application object, its run. Every
// escaping exception becomes one "Fatal error: " line and exit status 1; the application object
// is destroyed (debugger detached, heap destroyed, modules unloaded) before that line is printed.
#include <exception>
#include <memory>
#include <string>

#include "core/print.h"
#include "host/allocator.h"
#include "host/options.h"
#include "host/tovrajs.h"

int main(int argc, char** argv) {
    // First of all: per-frame driver buffers stay in the heap (host/allocator.h).
    tovjs::configureAllocator();
    try {
        auto const options = tovjs::optionsFromCommandLine(argc, argv);
        if (!options)
            return 0;
        tov::print_error("Working directory: " + options->workingDirectory);
        tov::print_error("Project directory: " + options->projectDirectory);
        auto app = std::make_unique<tovjs::TovraJS>(*options);
        app->run();
    } catch (std::exception const& e) {
        tov::print_error(std::string("Fatal error: ") + e.what());
        return 1;
    } catch (...) {
        tov::print_error("Unknown fatal error.");
        return 1;
    }
    return 0;
}
