// Prototype holders: one per bound class T, holding the heap pointer of the class's prototype
// object once the class has been registered. Pushing a T gives the new object this prototype.
// A class registered through duk::detail::register_class_prototype also has one record finalizer
// function made for it, which every object of the class is given.
// The holders are process-wide data with default visibility: the module that registers a class
// owns its holder, and modules loaded after it that push objects of that class read the same
// variable (the core module exports its holders for the plug-ins).
#pragma once

#include <duktape.h>

namespace duk {

template <typename T>
struct __attribute__((visibility("default"))) class_traits_prototype {
    // Borrowed: the registration keeps the prototype reachable for the life of its heap, whatever
    // scripts do to the class.
    static void* heap_ptr;

    // The prototype registration made the record finalizer function for (null when none), and
    // that function, kept alive with the prototype. An object given any other prototype gets a
    // finalizer function of its own.
    static void* finalizing_heap_ptr;
    static void* finalizer_heap_ptr;

    static void* get(duk_hthread*) noexcept { return heap_ptr; }
};

template <typename T>
void* class_traits_prototype<T>::heap_ptr = nullptr;

template <typename T>
void* class_traits_prototype<T>::finalizing_heap_ptr = nullptr;

template <typename T>
void* class_traits_prototype<T>::finalizer_heap_ptr = nullptr;

}  // namespace duk
