// Library "plugin" of the cross-library registry test: a module that uses the other library's
// types, registering one of them again and naming both in its entries.
#include <tuple>
#include <typeindex>

#include "core/ptr.h"
#include "doc_registry_lib.h"

DOC_REGISTRY_EXPORT void docRegistryRegister(tovjs::DukDocBuilder& builder) {
    builder.typeNames.try_emplace(std::type_index(typeid(doc_registry::shared_class)),
                                  tovjs::DukDocBuilder::TypeName{builder.moduleName, "Duplicate"});
}

DOC_REGISTRY_EXPORT void docRegistryWrite(tovjs::DukDocBuilder& builder) {
    using namespace doc_registry;
    tovjs::DukDocBuilder::AppendFunction<void, tov::ptr<shared_class>,
                                         std::tuple<shared_class const&, shared_mode>>::run("convert", true, builder);
    builder.appendEnumProperty("Mode", "FIRST", shared_mode::first, "SECOND", shared_mode::second);
}

DOC_REGISTRY_EXPORT void const* docRegistryTypeInfo() { return &typeid(doc_registry::shared_class); }
