// A minimal PNG encoder (8-bit RGB, no interlace) for the service's own small images.
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zem::service {

struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes, rows top to bottom
};

// The PNG file's bytes; empty when the image is inconsistent or compression fails.
std::string EncodePng(const RgbImage& image);

}  // namespace zem::service
