// An open audio output device.
#pragma once

#include <memory>

#include "core/error.h"

namespace tov::sfx {

namespace detail {
struct device_state;
struct access;
}  // namespace detail

class TOV_API device {
public:
    // Opens the system's default output device.
    device();
    // Opens the named output device (a null name opens the default one). When it cannot, throws
    // "No audio output device could be opened (<the device> was asked for): alcOpenDevice failed
    // with <OpenAL's error name>."
    explicit device(char const* name);
    ~device();

    device(device const&) = delete;
    device& operator=(device const&) = delete;

private:
    friend struct detail::access;
    std::unique_ptr<detail::device_state> state_;
};

}  // namespace tov::sfx
