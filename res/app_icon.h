// The application's icon (resource IDR_MAINFRAME) as drawing data: an SD card with a download
// arrow, on a square of 16 units. Constant data, any thread.
#pragma once

#include "platform/icon_drawing.h"
#include "platform/window_types.h"
#include "res/control_ids.h"

namespace zem::res {

namespace icon_data {
using platform::IconColor;
using platform::IconPoint;
using platform::IconShape;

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

// Painted in this order.
inline constexpr IconShape kMainShapes[] = {
    {kCard, kCardBlue, kCardEdge, 0.8}, {kContact1, kGold, {}, 0}, {kContact2, kGold, {}, 0},
    {kContact3, kGold, {}, 0},          {kArrow, kWhite, {}, 0},
};

// The pixel sizes the icon is offered in.
inline constexpr int kMainSizes[] = {16, 24, 32, 48, 64};
}  // namespace icon_data

inline constexpr platform::IconDrawing kMainIconDrawing{icon_data::kMainShapes,
                                                        icon_data::kMainSizes};

// The main window's icon, as every dialog of the program shows it.
inline constexpr platform::IconHandle kMainFrameIcon{IDR_MAINFRAME, &kMainIconDrawing};

}  // namespace zem::res
