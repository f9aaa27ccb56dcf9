#include "engine/image/Image.h"

namespace engine {

Image::Image(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(std::size_t{width} * height * kChannels, 0) {}

}  // namespace engine
