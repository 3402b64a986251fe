// The sound library on OpenAL's null output: decoding, sample checks, devices, contexts, sources and
// buffers, and their errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "sfx/sfx.h"
#include "sfx_test_util.h"

using sfx_test::read_fixture;
using testing::HasSubstr;

namespace {

// The null output is selected before the suite's first test unless the environment already names a
// driver, and TearDown leaves no context current, so a context made in one test is never current
// in the next.
struct NullOutput : testing::Test {
    static void SetUpTestSuite() { sfx_test::use_null_output(); }
    void TearDown() override { tov::sfx::make_current(); }
};

// Returns the message of the tov::error the call throws, or "(no error)" when it returns; any
// other exception passes through.
std::string error_of(auto&& call) {
    try {
        call();
    } catch (tov::error const& e) {
        return e.what();
    }
    return "(no error)";
}

// The data holds frames * channels * bits / 8 bytes: 10 stereo 16-bit frames are 40 bytes, whole
// 4-byte frames.
tov::sfx::sample tone_sample(unsigned long long channels, unsigned long long bits, std::size_t frames) {
    tov::sfx::sample s;
    s.channels = channels;
    s.bits_per_sample = bits;
    s.sampling_rate = 48000;
    s.data->resize(frames * channels * bits / 8);
    return s;
}

}  // namespace

// Each link is 0.25 s at 48 kHz, 12000 frames; the chained file has two links and decodes as
// stereo, so it gives 24000 * 2 * 2 = 96000 bytes.
TEST(OggOpus, DecodesEveryLinkAt48kHzSixteenBitMonoOnlyWhenEveryLinkIsMono) {
    struct Case {
        char const* file;
        unsigned long long channels;
        std::size_t frames;
    };
    // opusenc pads the start; the decoder removes the pre-skip, so each link is exactly 0.25 s.
    for (Case c : {Case{"tone1.opus", 1, 12000}, Case{"tone2.opus", 2, 12000}, Case{"chained.opus", 2, 24000}}) {
        SCOPED_TRACE(c.file);
        tov::sfx::sample const s = tov::sfx::load_ogg_opus(read_fixture(c.file));
        EXPECT_EQ(s.channels, c.channels);
        EXPECT_EQ(s.sampling_rate, 48000u);
        EXPECT_EQ(s.bits_per_sample, 16u);
        EXPECT_EQ(s.data->size(), c.frames * c.channels * 2);
        // The tone was made at -6 dB: half of full scale, give or take the codec's error.
        EXPECT_NEAR(sfx_test::peak16(s), 0.5, 0.05);
    }
}

// Junk and empty input fail at opening with OP_ENOTFORMAT; the cut streams are only required to
// name some opusfile code.
TEST(OggOpus, RefusesJunkEmptyAndCutStreamsNamingTheCode) {
    tov::buffer const whole = read_fixture("tone2.opus");
    std::string const bytes(whole.data(), whole.size());
    struct Case {
        char const* what;
        std::string input;
        char const* code;
    };
    Case const cases[] = {
        {"junk", std::string(4096, 'x'), "OP_ENOTFORMAT (-132)"},
        {"empty", "", "OP_ENOTFORMAT (-132)"},
        {"header only", bytes.substr(0, 100), "OP_"},
        {"cut in half", bytes.substr(0, bytes.size() / 2), "OP_"},
        {"last bytes missing", bytes.substr(0, bytes.size() - 10), "OP_"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const message = error_of([&] { tov::sfx::load_ogg_opus(tov::buffer(std::string_view(c.input))); });
        EXPECT_THAT(message, HasSubstr("Ogg Opus data: "));
        EXPECT_THAT(message, HasSubstr(c.code));
    }
}

TEST(OggOpus, StreamsLongerThanTheLimitFailBeforeDecoding) {
    // Two bytes of packet per 120 ms: a stream a little over the limit is about 11 KiB. A stream of
    // two pages whose last granule position claims that length is about 600 bytes.
    std::size_t const over = tov::sfx::max_ogg_opus_frames / 5760 + 1;
    // max_ogg_opus_frames / 5760 is 5000 packets, exactly the limit, so over is 5001 packets; the
    // minutes come from 28800000 / 48000 / 60 = 10.
    std::string const message =
        "Failed to decode Ogg Opus data: the sound is longer than the limit of 28800000 "
        "samples per channel (10 minutes at 48 kHz).";
    // This stream's own granule positions reach 5001 * 5760 = 28805760 frames, so the claimed
    // total already exceeds the limit.
    EXPECT_EQ(error_of([&] { tov::sfx::load_ogg_opus(sfx_test::silent_opus(over)); }), message);
    // 256 packets make two pages (255 and 1) and would decode to only 1474560 frames, so this
    // refusal can come only from the claimed length in the last granule position.
    EXPECT_EQ(error_of([&] { tov::sfx::load_ogg_opus(sfx_test::silent_opus(256, over * 5760)); }), message);

    // The same packets decode as they stand when the stream is short.
    tov::sfx::sample const short_one = tov::sfx::load_ogg_opus(sfx_test::silent_opus(3));
    EXPECT_EQ(short_one.channels, 1u);
    // Three 120 ms packets decode to 3 * 5760 mono frames of two bytes, 34560 bytes.
    EXPECT_EQ(short_one.data->size(), 3u * 5760 * 2);
}

// With no context current, both constructors throw through current_context, and the implementation
// strings return "" without calling OpenAL.
TEST_F(NullOutput, WithoutCurrentContextSourcesAndBuffersFailAndStringsAreEmpty) {
    EXPECT_EQ(error_of([] { tov::sfx::source(); }), "No current audio context.");
    EXPECT_EQ(error_of([] { tov::sfx::buffer(tone_sample(1, 16, 4)); }), "No current audio context.");
    for (auto get :
         {tov::sfx::openal_vendor, tov::sfx::openal_version, tov::sfx::openal_renderer, tov::sfx::openal_extensions})
        EXPECT_STREQ(get(), "");
}

TEST_F(NullOutput, ContextsBecomeCurrentAndDestroyingTheCurrentOneLeavesNone) {
    auto output = tov::make_ptr<tov::sfx::device>();
    auto ctx = tov::make_ptr<tov::sfx::context>(output);
    EXPECT_TRUE(tov::sfx::make_current(*ctx));
    EXPECT_STRNE(tov::sfx::openal_vendor(), "");
    EXPECT_STRNE(tov::sfx::openal_version(), "");
    EXPECT_STRNE(tov::sfx::openal_renderer(), "");
    EXPECT_TRUE(tov::sfx::make_current());
    EXPECT_STREQ(tov::sfx::openal_vendor(), "");

    tov::sfx::make_current(*ctx);
    // Dropping the only handle to the current context is expected to leave none current, since the
    // context state's destructor clears the current context before destroying it.
    ctx = {};
    EXPECT_STREQ(tov::sfx::openal_vendor(), "");
    EXPECT_EQ(error_of([] { tov::sfx::source(); }), "No current audio context.");
}

TEST_F(NullOutput, DevicesOpenByListedNameAndUnknownNamesThrow) {
    // The null output must list at least one device, including the default one, and every listed
    // name must open and close without throwing.
    std::vector<std::string> const names = tov::sfx::enumerate_devices();
    ASSERT_FALSE(names.empty());
    EXPECT_THAT(names, testing::Contains(tov::sfx::default_device()));
    for (std::string const& name : names)
        tov::sfx::device{name.c_str()};
    // OpenAL answers an unknown name with ALC_INVALID_VALUE, which the device constructor quotes
    // after the requested name.
    EXPECT_EQ(error_of([] { tov::sfx::device{"no such device"}; }),
              "No audio output device could be opened (\"no such device\" was asked for): alcOpenDevice failed "
              "with ALC_INVALID_VALUE.");
}

TEST_F(NullOutput, BufferRefusesEverySampleFieldItCannotTakeNamingTheValue) {
    // The context keeps its device open, so the device temporary can be dropped here.
    auto ctx = tov::make_ptr<tov::sfx::context>(tov::make_ptr<tov::sfx::device>());
    tov::sfx::make_current(*ctx);

    // Each case changes one field of a valid 10-frame stereo 16-bit sample of 40 bytes, so the
    // message must come from that field alone.
    auto with = [](auto change) {
        tov::sfx::sample s = tone_sample(2, 16, 10);
        change(s);
        return error_of([&] { tov::sfx::buffer{s}; });
    };
    using S = tov::sfx::sample;
    EXPECT_EQ(with([](S& s) { s.channels = 3; }), "Unsupported sample: 3 channels (1 or 2 supported).");
    EXPECT_EQ(with([](S& s) { s.channels = 0; }), "Unsupported sample: 0 channels (1 or 2 supported).");
    EXPECT_EQ(with([](S& s) { s.bits_per_sample = 24; }),
              "Unsupported sample: 24 bits per sample (8 or 16 supported).");
    EXPECT_EQ(with([](S& s) { s.sampling_rate = 0; }),
              "Unsupported sample: sampling rate 0 (1 to 2147483647 supported).");
    // 2147483648 is one past the largest accepted rate, so this checks the upper bound itself.
    EXPECT_EQ(with([](S& s) { s.sampling_rate = INT_MAX + 1ull; }),
              "Unsupported sample: sampling rate 2147483648 (1 to 2147483647 supported).");
    EXPECT_EQ(with([](S& s) { s.data = {}; }), "Unsupported sample: no data.");
    EXPECT_EQ(with([](S& s) { s.data->resize(41); }),
              "Unsupported sample: 41 bytes of data, not a whole number of 4-byte frames.");

    // Every accepted shape, the empty sound included.
    for (auto [channels, bits] : {std::pair{1, 8}, {1, 16}, {2, 8}, {2, 16}})
        for (std::size_t frames : {0, 3})
            tov::sfx::buffer{tone_sample(channels, bits, frames)};
}

// Each buffer belongs to the context current when it is made: foreign to the second device's
// context, sound and player to the first, so set_buffer(foreign) is refused on the device
// comparison.
TEST_F(NullOutput, SourcePlaysADecodedBufferAndRefusesABufferOfAnotherDevice) {
    auto first = tov::make_ptr<tov::sfx::context>(tov::make_ptr<tov::sfx::device>());
    auto second = tov::make_ptr<tov::sfx::context>(tov::make_ptr<tov::sfx::device>());
    tov::sfx::make_current(*second);
    tov::sfx::buffer const foreign(tone_sample(1, 16, 8));
    tov::sfx::make_current(*first);
    tov::sfx::buffer const sound(tov::sfx::load_ogg_opus(read_fixture("tone1.opus")));
    tov::sfx::source player;

    // OpenAL writes its warnings to standard error; capturing them around these calls makes the
    // test fail on any error or leak OpenAL reports.
    sfx_test::stderr_capture log;
    player.set_buffer(sound);
    player.play();
    EXPECT_EQ(error_of([&] { player.set_buffer(foreign); }),
              "The sound buffer belongs to another audio device than the source.");
    // text() restores standard error before reading, so nothing written after this point is
    // captured.
    std::string const text = log.text();
    EXPECT_FALSE(sfx_test::has_openal_fault(text)) << text;
}

// OpenAL refuses a new buffer on a playing source, so every switch below succeeds only because
// set_buffer stops the source first.
TEST_F(NullOutput, SetBufferSwitchesTheSoundOfASourceThatIsStillPlaying) {
    auto ctx = tov::make_ptr<tov::sfx::context>(tov::make_ptr<tov::sfx::device>());
    tov::sfx::make_current(*ctx);
    // Ten seconds: still playing at every switch below, since the null output plays in real time.
    tov::sfx::buffer const long_sound(tone_sample(2, 16, 480000));
    tov::sfx::buffer const short_sound(tone_sample(1, 16, 480));
    tov::sfx::source player;

    sfx_test::stderr_capture log;
    player.set_buffer(long_sound);
    player.play();
    EXPECT_EQ(error_of([&] { player.set_buffer(short_sound); }), "(no error)");
    player.play();
    player.set_buffer(long_sound);
    player.play();
    // Attaching the buffer already playing still goes through the stop, so it must raise no error
    // either.
    EXPECT_EQ(error_of([&] { player.set_buffer(long_sound); }), "(no error)") << "the buffer it plays";
    player.play();
    std::string const text = log.text();
    EXPECT_FALSE(sfx_test::has_openal_fault(text)) << text;
}
