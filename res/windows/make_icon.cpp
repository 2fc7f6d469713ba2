// Build tool, run on the build machine: writes the application icon as a Windows .ico file
// (32-bit images with alpha in the sizes the shell asks for at 100 % to 200 %, and the 256 px
// image of the large views as PNG, the form Windows expects at that size), rasterised from the
// shapes in res/app_icon_shape.h.
//
// Usage: make_icon OUT.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include <zlib.h>

#include "res/app_icon_shape.h"

namespace {

constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
constexpr int kPngFrom = 256;   // this size and larger are stored as PNG
constexpr int kSubsamples = 8;  // per axis, for smooth edges

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

bool Inside(const zem::res::IconShape& shape, float x, float y) {
    bool inside = false;
    for (int i = 0, j = shape.pointCount - 1; i < shape.pointCount; j = i++) {
        const auto& p = shape.points[i];
        const auto& q = shape.points[j];
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x)
            inside = !inside;
    }
    return inside;
}

// The colour of the frontmost shape at a point of the grid, or nothing.
const zem::res::IconShape* ShapeAt(float x, float y) {
    const zem::res::IconShape* found = nullptr;
    for (const auto& shape : zem::res::kAppIconShapes)
        if (Inside(shape, x, y)) found = &shape;
    return found;
}

Rgba Pixel(int size, int column, int row) {
    Rgba sum;
    const float scale = zem::res::kIconGrid / static_cast<float>(size);
    for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
            const float x = (column + (sx + 0.5f) / kSubsamples) * scale;
            const float y = (row + (sy + 0.5f) / kSubsamples) * scale;
            if (const auto* shape = ShapeAt(x, y)) {
                sum.r += (shape->rgb >> 16) & 0xFF;
                sum.g += (shape->rgb >> 8) & 0xFF;
                sum.b += shape->rgb & 0xFF;
                sum.a += 255;
            }
        }
    }
    const double n = kSubsamples * kSubsamples;
    return {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint8_t Unpremultiply(double channel, double alpha) {
    if (alpha <= 0) return 0;
    const double value = channel * 255.0 / alpha;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value + 0.5);
}

// One image: BITMAPINFOHEADER, bottom-up BGRA rows, then the 1-bit mask (set = transparent).
std::vector<std::uint8_t> Image(int size) {
    std::vector<std::uint8_t> out;
    const int maskStride = ((size + 31) / 32) * 4;
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(size), 4);
    PutLe(out, static_cast<std::uint32_t>(size * 2), 4);  // colour and mask
    PutLe(out, 1, 2);
    PutLe(out, 32, 2);
    PutLe(out, 0, 4);
    PutLe(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size), 4);
    for (int i = 0; i < 4; ++i) PutLe(out, 0, 4);
    std::vector<std::uint8_t> mask;
    for (int row = size - 1; row >= 0; --row) {
        std::vector<std::uint8_t> maskRow(static_cast<size_t>(maskStride), 0);
        for (int column = 0; column < size; ++column) {
            const Rgba p = Pixel(size, column, row);
            const auto alpha = static_cast<std::uint8_t>(p.a + 0.5);
            out.push_back(Unpremultiply(p.b, p.a));
            out.push_back(Unpremultiply(p.g, p.a));
            out.push_back(Unpremultiply(p.r, p.a));
            out.push_back(alpha);
            if (alpha == 0) maskRow[static_cast<size_t>(column / 8)] |= 0x80 >> (column % 8);
        }
        mask.insert(mask.end(), maskRow.begin(), maskRow.end());
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBe32(out, static_cast<std::uint32_t>(crc));
}

// One image as PNG: 8-bit RGBA, top-down rows without a filter, deflated at the best level.
std::vector<std::uint8_t> PngImage(int size) {
    std::vector<std::uint8_t> raw;
    for (int row = 0; row < size; ++row) {
        raw.push_back(0);  // filter: none
        for (int column = 0; column < size; ++column) {
            const Rgba p = Pixel(size, column, row);
            raw.push_back(Unpremultiply(p.r, p.a));
            raw.push_back(Unpremultiply(p.g, p.a));
            raw.push_back(Unpremultiply(p.b, p.a));
            raw.push_back(static_cast<std::uint8_t>(p.a + 0.5));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        return {};
    packed.resize(packedSize);
    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(size));
    PutBe32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUT.ico\n");
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : kSizes) images.push_back(size >= kPngFrom ? PngImage(size) : Image(size));
    for (const auto& image : images)
        if (image.empty()) return 1;
    std::vector<std::uint8_t> file;
    const int count = static_cast<int>(images.size());
    PutLe(file, 0, 2);
    PutLe(file, 1, 2);  // an icon
    PutLe(file, static_cast<std::uint32_t>(count), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        const int size = kSizes[i];
        file.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        file.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        file.push_back(0);  // no palette
        file.push_back(0);
        PutLe(file, 1, 2);   // planes
        PutLe(file, 32, 2);  // bits per pixel
        PutLe(file, static_cast<std::uint32_t>(images[i].size()), 4);
        PutLe(file, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return out.good() ? 0 : 1;
}
