// Blocks of the classes Directory, File and LocalFileSystem, and the module object `fs`.
#include "modules/core/export.h"

#include <utility>

namespace tovjs {

template <typename Policy>
tov::file RegisterClass<Policy, tov::local_file_system>::localFileSystemOpenFile(tov::local_file_system& fs,
                                                                                 std::string_view path) {
    // Combines the READ and BINARY flags of file_mode with |, so the opened file has both.
    return fs.open_file(path, tov::file_mode::READ | tov::file_mode::BINARY);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::directory>::run(Args&&... args) {
    // No constructor: directories come from LocalFileSystem.openDirectory only.
    Class<Policy, tov::directory> cls("Directory", args...);
    // next is the only method a Directory offers.
    cls.template method<&tov::directory::next>("next");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::file>::run(Args&&... args) {
    using tov::file;
    using tov::file_mode;
    // No constructor: files come from LocalFileSystem.openFile only.
    Class<Policy, file> cls("File", args...);
    // read binds only the overload that takes no arguments, picked with select. write binds two
    // overloads: one taking a buffer, and one taking a buffer and an unsigned long long. Mode
    // gives scripts the flag values.
    cls.template method<select<tov::buffer (file::*)()>(&file::read)>("read")
        .template method<select<unsigned long long (file::*)(tov::buffer const&)>(&file::write),
                         select<unsigned long long (file::*)(tov::buffer const&, unsigned long long)>(&file::write)>(
            "write")
        .enumProperty("Mode", "READ", file_mode::READ, "WRITE", file_mode::WRITE, "APPEND", file_mode::APPEND, "BINARY",
                      file_mode::BINARY, "TEXT", file_mode::TEXT);
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::local_file_system>::run(Args&&... args) {
    using tov::local_file_system;
    // There are two constructors: one with no arguments, and one with a string_view, the same form
    // the fs object is built with below.
    Class<Policy, local_file_system, Constructor<>, Constructor<std::string_view>> cls("LocalFileSystem", args...);
    // openFile lists the fixed-mode helper before local_file_system::open_file, so two functions
    // share one script name.
    cls.template method<&RegisterClass::localFileSystemOpenFile, &local_file_system::open_file>("openFile")
        .template method<&local_file_system::open_directory>("openDirectory")
        .template method<&local_file_system::is_file>("isFile")
        .template method<&local_file_system::is_directory>("isDirectory");
}

}  // namespace tovjs

namespace core_module {

template <typename Policy, typename... Args>
void registerFileSystemObject(tovjs::Options const& options, Args&&... args) {
    // fs is a LocalFileSystem built in C++ from options.projectDirectory and handed to the policy
    // as a named module object, not as a class.
    Policy::registerObject("fs", tov::local_file_system(options.projectDirectory), args...);
}

}  // namespace core_module

TOVJS_INSTANTIATE_CLASS(tov::directory)
TOVJS_INSTANTIATE_CLASS(tov::file)
TOVJS_INSTANTIATE_CLASS(tov::local_file_system)

TOVJS_INSTANTIATE_STEP(core_module::registerFileSystemObject, tovjs::Options const&)
