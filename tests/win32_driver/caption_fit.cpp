#include "tests/win32_driver/caption_fit.h"

#include <algorithm>
#include <vector>

namespace zem::tests::driver {
namespace {

// Room a push button keeps between its frame and its text: the 3D edge and the focus
// rectangle's inset on each side.
constexpr int kButtonInset = 4;
// Room a check box gives its box and the gap before the text.
constexpr int kCheckGap = 4;
// Every template of the program is set in this face and size.
constexpr const wchar_t* kDialogFace = L"MS Shell Dlg";
constexpr int kDialogPoints = 8;

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND control) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return name;
}

// The dialogs' face as this process maps it: the driver runs in the program's language, so
// the name resolves to the face the program draws with (a font of another process cannot be
// selected here).
HFONT DialogFont(HDC dc) {
    return CreateFontW(-MulDiv(kDialogPoints, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                       FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kDialogFace);
}

struct TextSize {
    int width = 0;
    int height = 0;
    int lineHeight = 1;
};

// Whether the control draws "&" as the underline of a shortcut (buttons, and labels without
// SS_NOPREFIX) rather than as a character.
bool DrawsShortcuts(HWND control) {
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    if (lstrcmpiW(className, L"Static") != 0) return true;
    return (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) == 0;
}

// The room the text takes in the dialog font, wrapped at `wrapWidth` when given, as drawn.
TextSize Measure(HWND control, const std::wstring& text, int wrapWidth) {
    HDC dc = GetDC(control);
    HFONT font = DialogFont(dc);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    const UINT format = DT_CALCRECT | (DrawsShortcuts(control) ? 0 : DT_NOPREFIX) |
                        (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(control, dc);
    return {rect.right - rect.left, rect.bottom - rect.top,
            metrics.tmHeight > 0 ? metrics.tmHeight : 1};
}

// "face NAME proportional" or "face NAME fixed".
std::wstring FaceOf(HWND window) {
    HDC dc = GetDC(window);
    HFONT font = DialogFont(dc);
    HGDIOBJ old = SelectObject(dc, font);
    // The family of the font file that answers the name, not the name asked for.
    std::wstring face = L"?";
    std::vector<unsigned char> outline(GetOutlineTextMetricsW(dc, 0, nullptr));
    auto* described = reinterpret_cast<OUTLINETEXTMETRICW*>(outline.data());
    if (!outline.empty() &&
        GetOutlineTextMetricsW(dc, static_cast<UINT>(outline.size()), described))
        face = reinterpret_cast<const wchar_t*>(
            outline.data() + reinterpret_cast<size_t>(described->otmpFamilyName));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(window, dc);
    // The bit's name says the opposite of what it means: set for a variable pitch.
    const bool proportional = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
    return face + (proportional ? L" proportional" : L" fixed");
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// The text's need and the control's room along the dimension that clips it; false for a
// control without a caption to measure.
bool NeedAndRoom(HWND control, const std::wstring& text, int& need, int& room) {
    RECT client;
    GetClientRect(control, &client);
    const std::wstring kind = ClassOf(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (kind == L"Button") {
        const LONG type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) return false;
        const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                         type == BS_AUTORADIOBUTTON;
        need = Measure(control, text, 0).width;
        room =
            client.right - (box ? GetSystemMetrics(SM_CXMENUCHECK) + kCheckGap : 2 * kButtonInset);
        return true;
    }
    if (kind == L"Static" && (style & SS_TYPEMASK) <= SS_RIGHT) {
        // Text statics wrap at words: no word may be wider than the control, and no line may
        // fall below the lines it shows (at least one, however tall the face's line is).
        const TextSize wrapped = Measure(control, text, client.right);
        const int lines = wrapped.height / wrapped.lineHeight;
        const int shown = std::max(1, static_cast<int>(client.bottom) / wrapped.lineHeight);
        need = lines > shown ? lines * wrapped.lineHeight : wrapped.width;
        room = lines > shown ? shown * wrapped.lineHeight : client.right;
        return true;
    }
    return false;
}

}  // namespace

std::wstring ClippedCaptions(HWND window, bool& anyClipped) {
    std::wstring report = L"face " + FaceOf(window);
    anyClipped = false;
    std::vector<HWND> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND control : children) {
        const std::wstring text = TextOf(control);
        int need = 0, room = 0;
        if (text.empty() || !IsWindowVisible(control) || !NeedAndRoom(control, text, need, room))
            continue;
        if (need <= room) continue;
        anyClipped = true;
        report += L"\n" + std::to_wstring(GetDlgCtrlID(control)) + L" \"" + text + L"\" needs " +
                  std::to_wstring(need) + L" px, has " + std::to_wstring(room) + L" px";
    }
    return report;
}

}  // namespace zem::tests::driver
