// What the sound classes hold behind their public headers, and the checked-call helpers they share.
// Only the library's sources include this header: it brings OpenAL's.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>

#include "core/ptr.h"
#include "sfx/buffer.h"
#include "sfx/context.h"
#include "sfx/device.h"
#include "sfx/source.h"

namespace tov::sfx::detail {

// Throws tov::error "<operation> failed: <error name>." when OpenAL reports an error on the current
// context. `clear_al_error` drops an error left by an earlier call, so a check names its own call.
void clear_al_error() noexcept;
void check_al(char const* operation);
// The same for the device-level error state (a null device reads the error of calls without one).
void check_alc(ALCdevice* device, char const* operation);
[[noreturn]] void throw_alc(ALCdevice* device, char const* operation);
// Takes the device-level error and names it ("ALC_INVALID_VALUE").
char const* take_alc_error(ALCdevice* device) noexcept;

struct device_state {
    ALCdevice* handle = nullptr;
};

struct context_state {
    ALCcontext* handle = nullptr;
    ALCdevice* device_handle = nullptr;
    // The context keeps its device open; the device closes when the last context state goes.
    tov::ptr<device> output;

    ~context_state();
};

struct buffer_state {
    ALuint name = 0;
    std::shared_ptr<context_state> owner;

    ~buffer_state();
};

struct source_state {
    ALuint name = 0;
    std::shared_ptr<context_state> owner;
    // Last buffer attached: its OpenAL name must outlive the source's use of it.
    std::shared_ptr<buffer_state> attached;

    ~source_state();
};

// The state of the context that is current, kept alive by the caller; throws "No current audio
// context." when there is none (or when the current context was not made by this library).
std::shared_ptr<context_state> current_context();
// Records a new context so `current_context` can find it; the context state forgets itself.
void register_context(std::shared_ptr<context_state> const& state);

// Makes a context current for the lifetime of the guard and then restores the one that was current.
// `active()` is false when the switch failed: nothing may then be done in that context.
class scoped_current {
public:
    explicit scoped_current(ALCcontext* target) noexcept;
    ~scoped_current();
    scoped_current(scoped_current const&) = delete;
    scoped_current& operator=(scoped_current const&) = delete;

    bool active() const noexcept { return active_; }
    // Throws when the switch failed.
    void require() const;

private:
    ALCcontext* previous_;
    bool switched_ = false;
    bool active_ = false;
};

struct access {
    static device_state& of(device const& d) { return *d.state_; }
    static std::shared_ptr<context_state> const& of(context const& c) { return c.state_; }
    static std::shared_ptr<buffer_state> const& of(buffer const& b) { return b.state_; }
};

}  // namespace tov::sfx::detail
