// The sound library: devices, contexts, buffers, sources and Ogg Opus decoding.
#pragma once

#include "sfx/buffer.h"
#include "sfx/context.h"
#include "sfx/device.h"
#include "sfx/ogg_opus.h"
#include "sfx/openal.h"
#include "sfx/sample.h"
#include "sfx/source.h"
