// Blocks of the classes Image and ImageInfo.
#include "modules/core/export.h"

#include "core/image.h"

namespace tovjs {

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::image>::run(Args&&... args) {
    // An Image is built from an ImageInfo and a buffer; pixel is its only method.
    Class<Policy, tov::image, Constructor<tov::image_info const&, tov::buffer const&>> cls("Image", args...);
    cls.template method<&tov::image::pixel>("pixel");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::image_info>::run(Args&&... args) {
    using tov::image_format;
    // An ImageInfo takes a format and two unsigned long long values; Format names the two formats
    // scripts can pass, RGB and RGBA.
    Class<Policy, tov::image_info, Constructor<image_format, unsigned long long, unsigned long long>> cls("ImageInfo",
                                                                                                          args...);
    cls.enumProperty("Format", "RGB", image_format::RGB, "RGBA", image_format::RGBA);
}

}  // namespace tovjs

// There is one instantiation per block defined above.
TOVJS_INSTANTIATE_CLASS(tov::image)
TOVJS_INSTANTIATE_CLASS(tov::image_info)
