// The type-name registry across shared libraries: a type registered by one library resolves in
// the entries another library writes, although each library has its own type information object
// (both are built with hidden visibility and loaded like modules, RTLD_LOCAL).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "doc_registry_lib.h"

namespace {

class Library {
public:
    explicit Library(char const* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            ADD_FAILURE() << "Failed to load library: " << dlerror();
    }
    ~Library() {
        if (handle_)
            dlclose(handle_);
    }
    Library(Library const&) = delete;
    Library& operator=(Library const&) = delete;

    template <typename F>
    F symbol(char const* name) const {
        void* address = handle_ ? dlsym(handle_, name) : nullptr;
        if (!address)
            throw std::runtime_error(std::string("Missing symbol: ") + name);
        return reinterpret_cast<F>(address);
    }

private:
    void* handle_;
};

TEST(DocRegistry, TypeRegisteredByOneLibraryResolvesInAnother) {
    tovjs::DukDocBuilder builder;
    {
        Library core(DOC_REGISTRY_CORE), plugin(DOC_REGISTRY_PLUGIN);

        void const* coreInfo = core.symbol<DocRegistryTypeInfo>("docRegistryTypeInfo")();
        void const* pluginInfo = plugin.symbol<DocRegistryTypeInfo>("docRegistryTypeInfo")();
        ASSERT_NE(coreInfo, pluginInfo) << "the libraries must not share one type information object";
        ASSERT_NE(coreInfo, static_cast<void const*>(&typeid(doc_registry::shared_class)));

        // Pass 1 over both modules, in load order.
        builder.moduleName = "tovra-core";
        core.symbol<DocRegistryRegister>("docRegistryRegister")(builder);
        builder.moduleName = "tovra-plugin";
        plugin.symbol<DocRegistryRegister>("docRegistryRegister")(builder);
        ASSERT_EQ(builder.typeNames.size(), 2u) << "one type seen from two libraries must be one key";

        // Pass 2 of the plug-in module.
        builder.pass = 2;
        plugin.symbol<DocRegistryWrite>("docRegistryWrite")(builder);

        // The test program's own type information finds the entry as well. (Keys point into the
        // registering library's type information, so lookups need it still loaded, as the host
        // keeps its modules loaded until the builder is gone.)
        auto found = builder.typeNames.find(std::type_index(typeid(doc_registry::shared_class const&)));
        ASSERT_NE(found, builder.typeNames.end());
        EXPECT_EQ(found->second.fullName(), "tovra-core.Shared");
        builder.typeNames.clear();
    }

    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              ".. doc-hash: 5cc1565926b6014acd7b1f71b2ff338d26b91f5b\n"
              "\n"
              ".. js:function:: convert(todoName0, todoName1)\n"
              "\n"
              "   :param tovra-core.Shared todoName0: Todo desc.\n"
              "   :param tovra-core.Shared.Mode todoName1: Todo desc.\n"
              "   :rtype: :js:class:`tovra-core.Shared`\n"
              "\n"
              "\n"
              ".. doc-hash: 1d85cc1b5967172cb8f02fcbf3fe1934f22dd476\n"
              "\n"
              ".. js:attribute:: Mode\n"
              "\n"
              "   :type: Object\n"
              "\n"
              "   .. js:attribute:: Mode.FIRST\n"
              "      :noindex:\n"
              "   .. js:attribute:: Mode.SECOND\n"
              "      :noindex:\n");
}

}  // namespace
