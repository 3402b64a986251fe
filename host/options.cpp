// Command line (Boost.Program_options), executable location (Boost.DLL) and "setup.json"
// (nlohmann::json through the engine's local file system).
#include "host/options.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/program_options.hpp>
#include <nlohmann/json.hpp>

#include "core/buffer.h"
#include "core/local_file_system.h"
#include "core/print.h"

namespace po = boost::program_options;

namespace tovjs {

namespace {

#ifdef TOVJS_DEBUGGER
// The debugger port as the command line gives it: decimal digits only, at most 65535. (The option
// library's own conversion of an unsigned 16-bit value takes "-1" as 65535.)
struct Port {
    std::uint16_t value;
};

// Boost.Program_options needs this to print the default port in the usage text.
std::ostream& operator<<(std::ostream& stream, Port port) { return stream << port.value; }

// Boost.Program_options finds this through the Port* argument. Examples: "8080" gives 8080; "-1"
// fails the digit test; "" fails the empty test; "70000" passes the length test but exceeds 65535;
// "123456" fails the length test.
void validate(boost::any& result, std::vector<std::string> const& texts, Port*, int) {
    po::validators::check_first_occurrence(result);
    std::string const& text = po::validators::get_single_string(texts);
    unsigned long value = 0;
    bool valid = !text.empty() && text.size() <= 5;
    for (char c : text) {
        valid = valid && c >= '0' && c <= '9';
        // Accumulation goes on past a bad character, but the value is used only when every
        // character was a digit. Five digits keep an accepted value below 100000.
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!valid || value > 65535)
        throw po::invalid_option_value(text);
    result = Port{static_cast<std::uint16_t>(value)};
}
#endif

std::string readMainScript(std::string const& projectDirectory) {
    // The path is relative to the project directory, not the process's working directory.
    tov::buffer const settings = tov::local_file_system(projectDirectory)
                                     .open_file("setup.json", tov::file_mode::READ | tov::file_mode::BINARY)
                                     .read();
    auto const document = nlohmann::json::parse(std::string_view(settings.data(), settings.size()));
    // at() throws when "main" is missing, and get() throws when it is not a string.
    return document.at("main").get<std::string>();
}

}  // namespace

std::optional<Options> optionsFromCommandLine(int argc, char** argv) {
    Options options;

    po::options_description visible("Options");
    visible.add_options()("help,h", "show help")
#ifdef TOVJS_DEBUGGER
        ("debug-port", po::value<Port>()->default_value(Port{options.debugPort})->notifier([&](Port port) {
            options.debugPort = port.value;
        }),
         "debugger port")
#endif
            ("doc-path", po::value<std::string>(&options.docPath), "documentation generator output path");

    po::options_description hidden("Hidden");
    hidden.add_options()(
        "input-path", po::value<std::string>(&options.projectDirectory)->default_value(Options::defaultProjectDirPath),
        "input path");

    po::positional_options_description positional;
    // The first positional argument fills input-path; a second one makes po::store throw.
    positional.add("input-path", 1);

    po::options_description all;
    all.add(visible).add(hidden);

    po::variables_map values;
    // store only collects values; the bound fields of options are written by po::notify.
    po::store(po::command_line_parser(argc, argv).options(all).positional(positional).run(), values);

    // Located before the help test: a host that cannot find itself cannot find its modules either.
    boost::filesystem::path const executable = boost::dll::program_location();

    if (values.count("help") || !values.count("input-path")) {
        std::ostringstream usage;
        usage << "Usage:\n"
              << "  " << executable.stem().string() << " [options] <project path>\n\n"
              << visible;
        tov::print(usage.str());
        return std::nullopt;
    }

    // After the help test, so printing help leaves options unwritten.
    po::notify(values);
    // The executable's directory, not the directory the process was started from.
    options.workingDirectory = executable.parent_path().string();
    options.mainScript = readMainScript(options.projectDirectory);
    return options;
}

}  // namespace tovjs
