// The engine's exception classes. Their type information and virtual tables are exported from the
// engine library so that an error thrown in one library or module is caught by type in another.
#pragma once

#include <stdexcept>

#ifndef TOV_API
#define TOV_API __attribute__((visibility("default")))
#endif

namespace tov {

class TOV_API error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~error() override;
};

class TOV_API file_error : public error {
public:
    using error::error;
    ~file_error() override;
};

class TOV_API init_error : public error {
public:
    using error::error;
    ~init_error() override;
};

class TOV_API image_error : public error {
public:
    using error::error;
    ~image_error() override;
};

// Thrown, with an empty message, when an empty or dead handle is dereferenced.
class TOV_API invalid_ptr : public error {
public:
    using error::error;
    ~invalid_ptr() override;
};

class TOV_API range_error : public error {
public:
    using error::error;
    ~range_error() override;
};

}  // namespace tov
