// Module discovery. The search order is fixed so that a run loads, registers and documents its
// modules in the same order every time: the executable's directory first, then the
// TOVJS_MODULE_PATH directories as listed (each distinct spelling once, compared byte for byte),
// and inside a directory the file names in sorted order.
#include "host/init_modules.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>

#include "core/print.h"

namespace tovjs {

namespace {

// Shared libraries that match the file-name pattern but are not modules (the script engine's own
// library is shipped as tovrajs-duktape and tovrajs-duktape-dbg).
constexpr std::array<std::string_view, 2> ignoredModules = {"common", "duktape"};

// Each flavour sees only its own module files; the first group is the module's base name.
#ifdef TOVJS_DEBUGGER
std::regex const moduleFilePattern(R"(tovrajs-(.+)-dbg\.so)");
#else
std::regex const moduleFilePattern(R"(tovrajs-(((?!-dbg).)+)\.so)");
#endif

bool isIgnored(std::string const& baseName) {
    return std::any_of(ignoredModules.begin(), ignoredModules.end(), [&](std::string_view ignored) {
        return baseName == ignored || baseName == std::string(ignored) + "-dbg";
    });
}

std::vector<std::string> moduleDirectories(Options const& options) {
    std::vector<std::string> directories{options.workingDirectory};
    auto add = [&](std::string directory) {
        if (std::find(directories.begin(), directories.end(), directory) == directories.end())
            directories.push_back(std::move(directory));
    };
    if (char const* modulePath = std::getenv("TOVJS_MODULE_PATH")) {
        std::string_view rest = modulePath;
        for (;;) {
            auto const separator = rest.find(';');
            add(std::string(rest.substr(0, separator)));
            if (separator == std::string_view::npos)
                break;
            rest.remove_prefix(separator + 1);
        }
    }
    return directories;
}

// The directory's module files, sorted by file name. An unopenable directory has none.
std::vector<std::filesystem::path> moduleFiles(std::string const& directory) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error)
        return files;
    for (auto const& entry : entries) {
        if (!entry.is_regular_file())
            continue;
        std::string const name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, moduleFilePattern) || isIgnored(match[1].str()))
            continue;
        files.push_back(std::filesystem::path(directory) / name);
    }
    std::sort(files.begin(), files.end(),
              [](auto const& a, auto const& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

}  // namespace

std::vector<Module> initModules(Options const& options) {
    tov::print_error("Loading modules...");
    std::vector<Module> modules;
    for (auto const& directory : moduleDirectories(options)) {
        for (auto const& file : moduleFiles(directory)) {
            std::string const path = file.string();
            tov::print_error("Loading: " + path);
            modules.emplace_back(path.c_str());
        }
    }
    return modules;
}

}  // namespace tovjs
