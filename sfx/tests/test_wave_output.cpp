// A decoded tone played through OpenAL's wave-file writer: the written file holds the tone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "sfx/sfx.h"
#include "sfx_test_util.h"

namespace {

// The "name: value" lines of `sox FILE -n stat`.
std::map<std::string, double> sox_stat(std::filesystem::path const& file) {
    std::string const command = std::string(SOX_PROGRAM) + " '" + file.string() + "' -n stat 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::map<std::string, double> values;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        auto const colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = text.substr(0, colon);
        key.erase(std::unique(key.begin(), key.end(), [](char x, char y) { return x == ' ' && y == ' '; }), key.end());
        std::istringstream(text.substr(colon + 1)) >> values[key];
    }
    if (pipe)
        pclose(pipe);
    return values;
}

}  // namespace

TEST(WaveOutput, PlayWritesTheDecodedToneToTheDevice) {
    auto const dir = std::filesystem::temp_directory_path() / ("tovra-sfx-wave-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto const wave = dir / "out.wav";
    std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers = wave\n[wave]\nfile = " << wave.string() << "\n";
    // Read by OpenAL when it is first used, which is below.
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");

    {
        auto ctx = tov::make_ptr<tov::sfx::context>(tov::make_ptr<tov::sfx::device>());
        tov::sfx::make_current(*ctx);
        tov::sfx::buffer const sound(tov::sfx::load_ogg_opus(sfx_test::read_fixture("tone2.opus")));
        tov::sfx::source player;
        player.set_buffer(sound);
        player.play();
        // The writer runs in real time; the tone lasts 0.25 s. Closing the device finishes the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }

    auto stat = sox_stat(wave);
    EXPECT_GE(stat["Length (seconds)"], 0.25);
    EXPECT_NEAR(stat["Maximum amplitude"], 0.5, 0.08);
    EXPECT_GT(stat["RMS amplitude"], 0.05);
    std::filesystem::remove_all(dir);
}
