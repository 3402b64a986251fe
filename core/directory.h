// An open directory: a move-only owner of an exchangeable backend that lists entries one by one.
// The local backend is tov::local_directory_impl over std::filesystem.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tov {

namespace detail {

// Backend of an open directory.
class TOV_API directory_impl {
public:
    virtual ~directory_impl();
    virtual void open(std::string_view path) = 0;
    virtual void close() = 0;
    virtual std::optional<std::string> next() = 0;
};

}  // namespace detail

// Lists a local directory in the order the operating system gives; entries are full paths
// (the opened path joined with the entry name), "." and ".." never appear.
class TOV_API local_directory_impl : public detail::directory_impl {
public:
    ~local_directory_impl() override;
    void open(std::string_view path) override;
    void close() override;
    std::optional<std::string> next() override;

private:
    std::filesystem::directory_iterator iterator_;
};

class TOV_API directory {
public:
    // Takes the backend and opens it; if opening throws, the backend is destroyed.
    directory(std::string_view path, std::unique_ptr<detail::directory_impl> backend);
    directory(directory&& other) noexcept = default;
    directory& operator=(directory&& other) noexcept;
    directory(directory const&) = delete;
    directory& operator=(directory const&) = delete;
    ~directory();

    // The next entry, or no value at the end (and for a moved-from directory).
    std::optional<std::string> next();

private:
    std::unique_ptr<detail::directory_impl> impl_;
};

}  // namespace tov
