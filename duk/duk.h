// The script binding layer in one include: native records and prototype holders, value
// conversion, function and overload wrappers, strong handles, sequences and iterables,
// enumeration tables and the binding errors.
#pragma once

#include "duk/allocator.h"
#include "duk/class_traits.h"
#include "duk/detail/finalization.h"
#include "duk/detail/function_wrapper.h"
#include "duk/detail/hidden_keys.h"
#include "duk/detail/native_record.h"
#include "duk/detail/object_creation.h"
#include "duk/detail/script_exception.h"
#include "duk/detail/type_traits.h"
#include "duk/enum.h"
#include "duk/error.h"
#include "duk/input_range.h"
#include "duk/iterable.h"
#include "duk/optional.h"
#include "duk/safe_handle.h"
