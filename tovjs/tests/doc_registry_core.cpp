// Library "core" of the cross-library registry test: the collecting pass of a module that owns
// the shared types.
#include "doc_registry_lib.h"
#include "tovjs/duk_doc_gen.h"

DOC_REGISTRY_EXPORT void docRegistryRegister(tovjs::DukDocBuilder& builder) {
    tovjs::detail::docRecordName<doc_registry::shared_class>(builder, "Shared");
    tovjs::detail::docRecordName<doc_registry::shared_mode>(builder, "Shared.Mode");
}

DOC_REGISTRY_EXPORT void const* docRegistryTypeInfo() { return &typeid(doc_registry::shared_class); }
