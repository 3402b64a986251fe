// Sounds played through OpenAL's wave-file writer: the written file holds what was played.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "sfx/sfx.h"
#include "sfx_test_util.h"

namespace {

// The "name: value" lines of `sox FILE -n [EFFECT...] stat`.
std::map<std::string, double> sox_stat(std::filesystem::path const& file, std::string const& effects = "") {
    std::string const command = std::string(SOX_PROGRAM) + " '" + file.string() + "' -n " + effects + " stat 2>&1";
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

// Every device of the process writes one file, anew at each opening: OpenAL reads its
// configuration once, when it is first used, so it is set up once for all tests.
class WaveOutput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::filesystem::temp_directory_path() / ("tovra-sfx-wave-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers = wave\n[wave]\nfile = " << wave().string() << "\n";
        setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    static std::filesystem::path wave() { return dir / "out.wav"; }

    // A context on a new device of the writer, current while it lives.
    static tov::ptr<tov::sfx::context> open_output() {
        auto ctx = tov::make_ptr<tov::sfx::context>(tov::make_ptr<tov::sfx::device>());
        tov::sfx::make_current(*ctx);
        return ctx;
    }

    static inline std::filesystem::path dir;
};

// `seconds` of a 440 Hz stereo tone at half scale, or of silence. Stereo plays unpanned, at the
// level it was made at.
tov::sfx::sample stereo_sample(double seconds, bool tone) {
    tov::sfx::sample s;
    s.channels = 2;
    s.bits_per_sample = 16;
    s.sampling_rate = 48000;
    auto const frames = static_cast<std::size_t>(seconds * 48000);
    for (std::size_t i = 0; i < frames; ++i) {
        auto const value = tone ? static_cast<short>(16384 * std::sin(2 * M_PI * 440 * i / 48000.0)) : short(0);
        s.data->push<short>(value);
        s.data->push<short>(value);
    }
    return s;
}

}  // namespace

TEST_F(WaveOutput, PlayWritesTheDecodedToneToTheDevice) {
    {
        auto ctx = open_output();
        tov::sfx::buffer const sound(tov::sfx::load_ogg_opus(sfx_test::read_fixture("tone2.opus")));
        tov::sfx::source player;
        player.set_buffer(sound);
        player.play();
        // The writer runs in real time; the tone lasts 0.25 s. Closing the device finishes the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }

    auto stat = sox_stat(wave());
    EXPECT_GE(stat["Length (seconds)"], 0.25);
    EXPECT_NEAR(stat["Maximum amplitude"], 0.5, 0.08);
    EXPECT_GT(stat["RMS amplitude"], 0.05);
}

TEST_F(WaveOutput, SetBufferWhilePlayingStopsTheOldSoundAndPlaysTheNewOne) {
    // Made before the output opens, which starts writing in real time.
    tov::sfx::sample const five_seconds_of_tone = stereo_sample(5, true);
    tov::sfx::sample const silence = stereo_sample(0.1, false);
    {
        auto ctx = open_output();
        tov::sfx::buffer const first(five_seconds_of_tone);
        tov::sfx::buffer const second(silence);
        tov::sfx::source player;
        player.set_buffer(first);
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        player.set_buffer(second);
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }

    // The tone was heard, and nothing of it well after the switch: its five seconds were cut short.
    EXPECT_NEAR(sox_stat(wave())["Maximum amplitude"], 0.5, 0.08);
    auto const after = sox_stat(wave(), "trim 0.8");
    EXPECT_GE(after.at("Length (seconds)"), 0.2);
    EXPECT_LT(after.at("Maximum amplitude"), 0.01);
}
