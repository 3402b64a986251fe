// Fuzz target: the host's command line and "setup.json". The input is split at NUL bytes: the
// first part is the project's "setup.json", the others are command-line arguments, given before
// the project path (a scratch directory of this process). Every failure must be one of the
// refusals the reader documents: the option library's error for the command line, an engine error
// for a "setup.json" that cannot be read, the JSON library's for one without a string "main".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/program_options/errors.hpp>
#include <nlohmann/json.hpp>

#include "core/error.h"
#include "host/options.h"
#include "tests/support/fuzz_heap_limit.h"

namespace {

// Plain storage, so that it outlives the clean-up at exit.
char project_dir[] = "/tmp/tovra-fuzz-options-XXXXXX";

std::string project() {
    static bool const made = [] {
        if (!mkdtemp(project_dir))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(project_dir); });
        return true;
    }();
    (void)made;
    return project_dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::input_heap_limit const heap_limit;
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    if (FILE* setup = std::fopen((project() + "/setup.json").c_str(), "wb")) {
        std::fwrite(parts[0].data(), 1, parts[0].size(), setup);
        std::fclose(setup);
    }
    std::vector<char*> argv{const_cast<char*>("tovrajs")};
    for (std::size_t i = 1; i < parts.size(); ++i)
        argv.push_back(parts[i].data());
    std::string path = project();
    argv.push_back(path.data());
    argv.push_back(nullptr);
    try {
        tovjs::optionsFromCommandLine(int(argv.size() - 1), argv.data());
    } catch (boost::program_options::error const&) {
    } catch (tov::error const&) {
    } catch (nlohmann::json::exception const&) {
    }
    return 0;
}
