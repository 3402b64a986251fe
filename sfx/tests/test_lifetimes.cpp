// Objects of the sound library released in any order, as a garbage collector may: every source keeps
// playing until it goes, nothing is deleted twice or in the wrong context, and nothing is left over
// for OpenAL to clean up when a device closes (it warns about each name it has to delete).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "sfx/sfx.h"
#include "sfx_test_util.h"

namespace {

// Two devices, a context on each and a second one on the first; buffers and sources in each
// context, sources sharing buffers. Each entry releases one script-held handle.
struct Scene {
    std::vector<tov::ptr<tov::sfx::source>> sources;
    std::vector<std::function<void()>> releases;

    Scene() {
        auto a = tov::make_ptr<tov::sfx::device>();
        auto b = tov::make_ptr<tov::sfx::device>();
        std::vector<tov::ptr<tov::sfx::context>> contexts{tov::make_ptr<tov::sfx::context>(a),
                                                          tov::make_ptr<tov::sfx::context>(a),
                                                          tov::make_ptr<tov::sfx::context>(b)};
        std::vector<tov::ptr<tov::sfx::buffer>> buffers;
        tov::sfx::sample s;
        s.channels = 1;
        s.bits_per_sample = 16;
        s.sampling_rate = 48000;
        s.data->resize(480 * 2);
        for (auto& ctx : contexts) {
            tov::sfx::make_current(*ctx);
            auto one = tov::make_ptr<tov::sfx::buffer>(s);
            auto two = tov::make_ptr<tov::sfx::buffer>(s);
            for (auto const& sound : {one, two, one}) {
                auto player = tov::make_ptr<tov::sfx::source>();
                player->set_buffer(*sound);
                sources.push_back(player);
            }
            buffers.push_back(one);
            buffers.push_back(two);
        }
        // The second context of the first device stays current, as a script would leave it.
        tov::sfx::make_current(*contexts[1]);

        hold(std::move(a));
        hold(std::move(b));
        for (auto& ctx : contexts)
            hold(std::move(ctx));
        for (auto& sound : buffers)
            hold(std::move(sound));
        for (std::size_t i = 0; i < sources.size(); ++i)
            releases.push_back([this, i] { sources[i] = {}; });
    }

    template <typename T>
    void hold(tov::ptr<T> handle) {
        auto shared = std::make_shared<tov::ptr<T>>(std::move(handle));
        releases.push_back([shared] { *shared = {}; });
    }

    void play_all() {
        for (auto const& player : sources)
            if (player.block())
                player->play();
    }
};

void release_in_order(std::vector<std::size_t> const& order) {
    sfx_test::stderr_capture log;
    {
        Scene scene;
        for (std::size_t i : order) {
            scene.releases.at(i)();
            scene.play_all();
        }
    }
    // Whatever was current is gone with its context.
    EXPECT_STREQ(tov::sfx::openal_vendor(), "");
    std::string const text = log.text();
    EXPECT_FALSE(sfx_test::has_openal_fault(text)) << text;
}

std::size_t release_count() {
    sfx_test::use_null_output();
    return Scene().releases.size();
}

}  // namespace

TEST(Lifetimes, ReleasedInCreationAndReverseOrder) {
    std::vector<std::size_t> order(release_count());
    std::iota(order.begin(), order.end(), 0);
    release_in_order(order);
    std::reverse(order.begin(), order.end());
    release_in_order(order);
}

TEST(Lifetimes, ReleasedInRandomOrders) {
    std::vector<std::size_t> order(release_count());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(20261212);
    for (int round = 0; round < 12; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        SCOPED_TRACE(round);
        release_in_order(order);
    }
}
