// An audio context on a device: the space that sources play in. The context keeps its device open;
// sources and buffers made while it is current keep it alive in turn.
#pragma once

#include <memory>

#include "core/error.h"
#include "core/ptr.h"
#include "sfx/device.h"

namespace tov::sfx {

namespace detail {
struct context_state;
struct access;
}  // namespace detail

class TOV_API context {
public:
    explicit context(tov::ptr<device> output);
    // Leaves no context current if this one was.
    ~context();

    context(context const&) = delete;
    context& operator=(context const&) = delete;

private:
    friend struct detail::access;
    std::shared_ptr<detail::context_state> state_;
};

}  // namespace tov::sfx
