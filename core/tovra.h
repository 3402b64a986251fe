// The clock and the event source: milliseconds since SDL started, blocking delay, and the next
// pending input event mapped into a `tov::event`.
#pragma once

#include "core/error.h"
#include "core/event.h"
#include "core/ptr.h"

namespace tov {

// Milliseconds since SDL was initialised; wraps after about 49.7 days.
TOV_API unsigned int ticks();
// Blocks the calling (only) thread.
TOV_API void delay(unsigned int milliseconds);

// The next input event, or the no-event alternative (index 5) when none is pending. Events of
// other kinds (window, text input, ...) ahead of the first input event are consumed and dropped.
TOV_API ptr<event> poll_event();

}  // namespace tov
