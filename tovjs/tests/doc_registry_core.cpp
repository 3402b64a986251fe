// Library "core" of the cross-library registry test: the collecting pass of a module that owns
// the shared types.
#include <typeindex>

#include "doc_registry_lib.h"

DOC_REGISTRY_EXPORT void docRegistryRegister(tovjs::DukDocBuilder& builder) {
    builder.typeNames.try_emplace(std::type_index(typeid(doc_registry::shared_class)),
                                  tovjs::DukDocBuilder::TypeName{builder.moduleName, "Shared"});
    builder.typeNames.try_emplace(std::type_index(typeid(doc_registry::shared_mode)),
                                  tovjs::DukDocBuilder::TypeName{builder.moduleName, "Shared.Mode"});
}

DOC_REGISTRY_EXPORT void const* docRegistryTypeInfo() { return &typeid(doc_registry::shared_class); }
