// The sole owner of one name handed out by OpenGL, SDL or the shared-object loader (a GL object
// name, a window, a GL context, a loaded library): move-only, it frees the name exactly once.
#pragma once

#include <utility>

namespace tov {

// `Release` frees a name; the empty name (`Name{}`: 0 or null) is never passed to it. A move leaves
// the source empty; destruction frees the name held; move assignment frees the old name first.
// Classes holding one of these next to other members declare it so that the reverse declaration
// order (the order of destruction) frees things in the order the API needs.
template <typename Name, void (*Release)(Name) noexcept>
class unique_name {
public:
    unique_name() noexcept = default;
    explicit unique_name(Name name) noexcept : name_(name) {}
    unique_name(unique_name&& other) noexcept : name_(std::exchange(other.name_, Name{})) {}
    unique_name& operator=(unique_name&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.name_, Name{}));
        return *this;
    }
    unique_name(unique_name const&) = delete;
    unique_name& operator=(unique_name const&) = delete;
    ~unique_name() { reset(); }

    Name get() const noexcept { return name_; }
    explicit operator bool() const noexcept { return name_ != Name{}; }

    // Frees the name held, if any, and holds `name` instead.
    void reset(Name name = Name{}) noexcept {
        Name old = std::exchange(name_, name);
        if (old != Name{})
            Release(old);
    }

private:
    Name name_{};
};

}  // namespace tov
