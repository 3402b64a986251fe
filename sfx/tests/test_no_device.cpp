// The sound library where no audio output opens: OpenAL is given only its ALSA backend, asked for
// a PCM that ALSA does not know, as on a machine without a sound card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sfx/sfx.h"

namespace {

class NoDevice : public testing::Test {
protected:
    // OpenAL reads its configuration once, when it is first used: here.
    static void SetUpTestSuite() {
        conf = std::filesystem::temp_directory_path() / ("tovra-sfx-no-device-" + std::to_string(getpid()) + ".conf");
        std::ofstream(conf) << "[general]\ndrivers = alsa\n[alsa]\ndevice = tovra_no_such_pcm\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    static void TearDownTestSuite() { std::filesystem::remove(conf); }

    static inline std::filesystem::path conf;
};

std::string open_error(char const* name) {
    try {
        tov::sfx::device{name};
    } catch (tov::error const& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST_F(NoDevice, OpeningSaysThatNoOutputDeviceOpenedNamingTheDeviceAndOpenALsError) {
    // OpenAL reports this case with an error name that suggests memory ran short.
    EXPECT_EQ(open_error(nullptr),
              "No audio output device could be opened (the default device was asked for): alcOpenDevice failed "
              "with ALC_OUT_OF_MEMORY.");
    EXPECT_EQ(open_error("no such device"),
              "No audio output device could be opened (\"no such device\" was asked for): alcOpenDevice failed "
              "with ALC_INVALID_VALUE.");
}
