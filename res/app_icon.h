// The application's icon (resource IDR_MAINFRAME) as drawing data: an SD card with a download
// arrow, on a square of 16 units. A UI implementation scales it to each size it needs.
// Constant data, any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "res/control_ids.h"

namespace zem::res {

struct IconColor {
    std::uint8_t red, green, blue;
};

struct IconPoint {
    double x, y;  // in units of the 16-unit square
};

// A closed polygon, filled, with an outline when outlineWidth is above 0 (never thinner than
// one pixel when drawn).
struct IconShape {
    std::span<const IconPoint> points;
    IconColor fill;
    IconColor outline;
    double outlineWidth;
};

namespace icon_data {
// The card: a rounded rectangle with its top-right corner cut off.
inline constexpr IconPoint kCard[] = {{3, 1},  {10, 1},     {13.5, 4.5}, {13.5, 15},
                                      {3, 15}, {2.5, 14.5}, {2.5, 1.5}};
// Contacts along the top edge.
inline constexpr IconPoint kContact1[] = {{4, 2}, {5.2, 2}, {5.2, 4.4}, {4, 4.4}};
inline constexpr IconPoint kContact2[] = {{6, 2}, {7.2, 2}, {7.2, 4.4}, {6, 4.4}};
inline constexpr IconPoint kContact3[] = {{8, 2}, {9.2, 2}, {9.2, 4.4}, {8, 4.4}};
// The arrow: bringing files down onto the card.
inline constexpr IconPoint kArrow[] = {{7, 6},  {9, 6},   {9, 9.5}, {11, 9.5},
                                       {8, 13}, {5, 9.5}, {7, 9.5}};

inline constexpr IconColor kCardBlue{0x2f, 0x74, 0xc8};
inline constexpr IconColor kCardEdge{0x12, 0x3f, 0x7a};
inline constexpr IconColor kGold{0xf2, 0xc2, 0x3a};
inline constexpr IconColor kWhite{0xff, 0xff, 0xff};
}  // namespace icon_data

// Painted in this order.
inline constexpr IconShape kMainIconShapes[] = {
    {icon_data::kCard, icon_data::kCardBlue, icon_data::kCardEdge, 0.8},
    {icon_data::kContact1, icon_data::kGold, {}, 0},
    {icon_data::kContact2, icon_data::kGold, {}, 0},
    {icon_data::kContact3, icon_data::kGold, {}, 0},
    {icon_data::kArrow, icon_data::kWhite, {}, 0},
};

// The pixel sizes the icon is offered in.
inline constexpr int kMainIconSizes[] = {16, 24, 32, 48, 64};

// The shapes of an icon resource; empty for an id the program does not have.
constexpr std::span<const IconShape> IconShapes(int resourceId) {
    if (resourceId != IDR_MAINFRAME) return {};
    return kMainIconShapes;
}

}  // namespace zem::res
