// Extraction of one entry of a ZIP archive held in memory; nothing touches the disk.
#pragma once

#include <string>

#include "core/buffer.h"
#include "core/error.h"

namespace tov::detail {

// The whole uncompressed content of the entry named `entry` (case-sensitive, folder part included).
// Every failure throws tov::error.
TOV_API buffer unzip(buffer const& archive, std::string const& entry);

}  // namespace tov::detail
