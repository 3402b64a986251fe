// The application object and the documentation driver.
#include "host/tovrajs.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/print.h"
#include "host/init_modules.h"
#include "tovjs/duk_doc_builder.h"

namespace tovjs {

namespace {

std::string fileHeader(std::string const& moduleName, std::size_t indent) {
    std::string const margin(indent, ' ');
    return margin + moduleName + "\n" + margin + std::string(moduleName.size(), '=') + "\n" + "\n" + margin +
           ".. js:module:: " + moduleName + "\n";
}

// Replaces the file with the text; a file that cannot be opened or written is an error.
void saveFile(std::string const& path, std::string const& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("Cannot open file: " + path);
    bool const written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    bool const closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw std::runtime_error("Cannot write file: " + path);
}

}  // namespace

TovraJS::TovraJS(Options const& options)
    : options(options), modules(initModules(this->options)), env(this->options, modules) {}

void TovraJS::run() {
    // A module's exception may keep its text in script-engine memory, which is gone by the time
    // main reports it: take the text now, while the heap exists.
    try {
        if (!options.docPath.empty())
            generateDukDoc();
        else
            env.run();
    } catch (std::exception const& e) {
        throw std::runtime_error(e.what());
    }
}

void TovraJS::generateDukDoc() {
    // A module record without a documentation function documents nothing: it is skipped.
    DukDocBuilder builder;
    for (auto const& module : modules) {
        if (!module.moduleInfo().generateDoc)
            continue;
        builder.moduleName = module.moduleInfo().name;
        module.moduleInfo().generateDoc(builder);
    }
    builder.pass = 2;
    for (auto const& module : modules) {
        if (!module.moduleInfo().generateDoc)
            continue;
        builder.moduleName = module.moduleInfo().name;
        tov::print("Generating docs for module: " + builder.moduleName);
        builder.output = fileHeader(builder.moduleName, builder.indent);
        module.moduleInfo().generateDoc(builder);
        tov::print("Saving docs for module: " + builder.moduleName);
        saveFile((std::filesystem::path(options.docPath) / (builder.moduleName + ".rst")).string(), builder.output);
    }
}

}  // namespace tovjs
