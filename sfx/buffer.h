// Sound held by the audio device, made from a sample in the current context.
#pragma once

#include <memory>

#include "core/error.h"
#include "sfx/sample.h"

namespace tov::sfx {

namespace detail {
struct buffer_state;
struct access;
}  // namespace detail

class TOV_API buffer {
public:
    // Needs a current context; refuses samples the device cannot take, naming the value at fault.
    explicit buffer(sample const& from);
    ~buffer();

    buffer(buffer const&) = delete;
    buffer& operator=(buffer const&) = delete;

private:
    friend struct detail::access;
    std::shared_ptr<detail::buffer_state> state_;
};

}  // namespace tov::sfx
