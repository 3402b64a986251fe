// Out-of-line destructors: they anchor each error class's virtual table and type information in
// the engine library, so every module shares one copy.
#include "core/error.h"

namespace tov {

error::~error() = default;
file_error::~file_error() = default;
init_error::~init_error() = default;
image_error::~image_error() = default;
invalid_ptr::~invalid_ptr() = default;
range_error::~range_error() = default;

}  // namespace tov
