// Shared declarations of the two small libraries of the cross-library registry test: a native
// class and enumeration that both libraries use, as a script module and a plug-in module would.
#pragma once

#include "tovjs/duk_doc_builder.h"

namespace doc_registry {

struct shared_class {
    int value = 0;
};
enum class shared_mode { first, second };

}  // namespace doc_registry

#define DOC_REGISTRY_EXPORT extern "C" __attribute__((visibility("default")))

// Library "core": registers its types in the collecting pass.
using DocRegistryRegister = void (*)(tovjs::DukDocBuilder&);
// Library "plugin": registers the same class under another name (it must lose), then writes one
// function entry and one enumeration entry naming the types in the writing pass.
using DocRegistryWrite = void (*)(tovjs::DukDocBuilder&);
// Each library's own type information object of doc_registry::shared_class.
using DocRegistryTypeInfo = void const* (*)();
