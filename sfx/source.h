// A sound source in the context that was current when it was made. A source keeps the last buffer
// given to it alive for as long as the source exists.
#pragma once

#include <memory>

#include "core/error.h"
#include "sfx/buffer.h"

namespace tov::sfx {

namespace detail {
struct source_state;
struct access;
}  // namespace detail

class TOV_API source {
public:
    // Needs a current context.
    source();
    ~source();

    source(source const&) = delete;
    source& operator=(source const&) = delete;

    // Stops the source (a sound playing ends) and attaches the buffer, which must come from the
    // source's device; a buffer of another device is refused before anything changes.
    void set_buffer(buffer const& sound);
    void play();

private:
    friend struct detail::access;
    std::unique_ptr<detail::source_state> state_;
};

}  // namespace tov::sfx
