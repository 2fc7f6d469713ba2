// Window-message vocabulary shared by the program and every platform implementation.
// The values are those of Win32 so that a native port passes them through unchanged.
#pragma once

#include <cstdint>

namespace zem::platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

constexpr unsigned kWmUser = 0x0400;

struct IconDrawing;

// An icon of the program's resources as a window takes it: the Win32 screen loads it from the
// program's resources by id, the others paint its drawing.
struct IconHandle {
    int resourceId = 0;
    const IconDrawing* drawing = nullptr;
};

// Dialog results and the standard command ids (a push button with id 1 is the dialog's OK).
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Message-box flags: buttons in the low nibble, icon in the next, the default button above.
constexpr unsigned kMbOk = 0x00;
constexpr unsigned kMbYesNo = 0x04;
constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconWarning = 0x30;
constexpr unsigned kMbIconInformation = 0x40;
constexpr unsigned kMbButtonMask = 0x0F;
constexpr unsigned kMbIconMask = 0xF0;
// The second button (No) is the default: for a question whose safe answer is no.
constexpr unsigned kMbDefaultSecond = 0x100;

}  // namespace zem::platform
