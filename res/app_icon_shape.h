// The application icon (IDR_MAINFRAME) as data: an SD card with a download arrow, drawn on a
// 16 × 16 grid, shapes from the back to the front. The Windows icon file is rasterised from
// it at build time.
#pragma once

#include <cstdint>

namespace zem::res {

struct IconPoint {
    float x, y;
};

struct IconShape {
    std::uint32_t rgb;  // 0xRRGGBB, opaque
    int pointCount;
    IconPoint points[8];  // a closed polygon
};

constexpr float kIconGrid = 16.0f;

inline constexpr IconShape kAppIconShapes[] = {
    // The card's outline, then its face: a rounded rectangle with the top-right corner cut.
    {0x123f7a,
     7,
     {{2.9f, 0.6f},
      {10.17f, 0.6f},
      {13.9f, 4.33f},
      {13.9f, 15.4f},
      {2.83f, 15.4f},
      {2.1f, 14.67f},
      {2.1f, 1.33f}}},
    {0x2f74c8,
     7,
     {{3.17f, 1.4f},
      {9.83f, 1.4f},
      {13.1f, 4.67f},
      {13.1f, 14.6f},
      {3.17f, 14.6f},
      {2.9f, 14.33f},
      {2.9f, 1.67f}}},
    // Contacts along the top edge.
    {0xf2c23a, 4, {{4.0f, 2.0f}, {5.2f, 2.0f}, {5.2f, 4.4f}, {4.0f, 4.4f}}},
    {0xf2c23a, 4, {{6.0f, 2.0f}, {7.2f, 2.0f}, {7.2f, 4.4f}, {6.0f, 4.4f}}},
    {0xf2c23a, 4, {{8.0f, 2.0f}, {9.2f, 2.0f}, {9.2f, 4.4f}, {8.0f, 4.4f}}},
    // The arrow: bringing files down onto the card.
    {0xffffff,
     7,
     {{7.0f, 6.0f},
      {9.0f, 6.0f},
      {9.0f, 9.5f},
      {11.0f, 9.5f},
      {8.0f, 13.0f},
      {5.0f, 9.5f},
      {7.0f, 9.5f}}},
};

}  // namespace zem::res
