// The sound module under the real host: its script suite in both flavours, on OpenAL's null output,
// and a run where no audio output opens.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host_process.h"

namespace {

class SfxModule : public testing::TestWithParam<bool> {};

TEST_P(SfxModule, ScriptSuitePassesUnderTheHost) {
    host_test::RunOptions options;
    options.env["ALSOFT_DRIVERS"] = "null";
    auto const result = host_test::runScriptSuite(SFX_SUITE_DIR, TOVRA_SCRIPT_HARNESS, options, GetParam());
    if (GetParam())
        EXPECT_EQ(result.run.out.rfind("Debugger waiting for connection", 0), 0u) << result.run.out;
    EXPECT_TRUE(result.ok()) << "status " << result.run.status << "\n" << result.run.out << result.run.err;
}

INSTANTIATE_TEST_SUITE_P(Host, SfxModule, testing::Values(false, true),
                         [](testing::TestParamInfo<bool> const& info) { return info.param ? "Debug" : "Release"; });

// Where no audio output opens (OpenAL given only ALSA, asked for a PCM that ALSA does not know, as on
// a machine without a sound card), the script learns it from the error it catches, and OpenAL and
// ALSA print nothing of their own unless the user asks for their logs by setting ALSOFT_LOGLEVEL.
TEST(SfxModuleWithoutDevice, AudioLibrariesStayQuietUnlessTheUserAsksForTheirLogs) {
    host_test::TempDir dir;
    host_test::writeFile(dir / "alsoft.conf", "[general]\ndrivers = alsa\n[alsa]\ndevice = tovra_no_such_pcm\n");
    host_test::writeProject(dir / "project", R"(var core = require("tovra-core");
var sfx = require("tovra-sfx");
try {
    new sfx.Device();
} catch (e) {
    core.print(e.message);
}
function loop() { return false; }
)");
    struct Case {
        std::optional<std::string> level;
        bool logs;
    };
    for (Case const& c : {Case{std::nullopt, false}, Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.level.value_or("ALSOFT_LOGLEVEL not set"));
        host_test::RunOptions options;
        options.args = {(dir / "project").string()};
        options.env = {{"ALSOFT_CONF", (dir / "alsoft.conf").string()},
                       {"ALSOFT_DRIVERS", std::nullopt},
                       {"ALSOFT_LOGLEVEL", c.level}};
        auto const result = host_test::run(host_test::builtHost(false), options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(host_test::lines(result.out),
                  std::vector<std::string>{"No audio output device could be opened (the default device was asked "
                                           "for): alcOpenDevice failed with ALC_OUT_OF_MEMORY."});
        EXPECT_EQ(result.err.find("AL lib: ") != std::string::npos, c.logs) << result.err;
        EXPECT_EQ(result.err.find("ALSA lib ") != std::string::npos, c.logs) << result.err;
    }
}

}  // namespace
