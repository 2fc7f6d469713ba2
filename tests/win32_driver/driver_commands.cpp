#include "tests/win32_driver/driver_commands.h"

#include <functional>
#include <map>

#include "tests/win32_driver/caption_fit.h"
#include "tests/win32_driver/dialog_folder.h"

namespace zem::tests::driver {
namespace {

constexpr DWORD kPollMs = 50;

using Words = std::vector<std::wstring>;

CommandResult Fail(const std::wstring& why) {
    return {false, why};
}

// Polls `condition` until it holds or the time is up.
bool WaitFor(const DriverOptions& options, const std::function<bool()>& condition) {
    const ULONGLONG deadline = GetTickCount64() + options.timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(kPollMs);
    }
}

HWND WaitForWindow(const DriverOptions& options, const std::wstring& title) {
    HWND found = nullptr;
    WaitFor(options, [&] {
        const auto windows = FindWindowsByTitle(options.process, title);
        found = windows.empty() ? nullptr : windows.back();
        return found != nullptr;
    });
    return found;
}

int ControlId(const std::wstring& word) {
    return static_cast<int>(std::wcstol(word.c_str(), nullptr, 10));
}

// The window and the control named by words[1] and words[2].
struct Target {
    HWND window = nullptr;
    HWND control = nullptr;
    std::wstring error;
};

Target FindControl(const DriverOptions& options, const Words& words) {
    Target target;
    target.window = WaitForWindow(options, words[1]);
    if (!target.window) {
        target.error = L"no window titled \"" + words[1] + L"\"";
        return target;
    }
    target.control = GetDlgItem(target.window, ControlId(words[2]));
    if (!target.control) target.error = L"no control " + words[2] + L" in \"" + words[1] + L"\"";
    return target;
}

CommandResult Wait(const DriverOptions& options, const Words& words) {
    return WaitForWindow(options, words[1]) ? CommandResult{true, L"found"}
                                            : Fail(L"no window titled \"" + words[1] + L"\"");
}

CommandResult Gone(const DriverOptions& options, const Words& words) {
    const bool gone =
        WaitFor(options, [&] { return FindWindowsByTitle(options.process, words[1]).empty(); });
    return gone ? CommandResult{true, L"gone"} : Fail(L"still open: \"" + words[1] + L"\"");
}

CommandResult Text(const DriverOptions& options, const Words& words) {
    const Target target = FindControl(options, words);
    if (!target.control) return Fail(target.error);
    return {true, WindowText(target.control)};
}

CommandResult WaitText(const DriverOptions& options, const Words& words) {
    const Target target = FindControl(options, words);
    if (!target.control) return Fail(target.error);
    std::wstring text;
    const bool seen = WaitFor(options, [&] {
        text = WindowText(target.control);
        return text.find(words[3]) != std::wstring::npos;
    });
    return {seen, text};
}

CommandResult SetText(const DriverOptions& options, const Words& words) {
    const Target target = FindControl(options, words);
    if (!target.control) return Fail(target.error);
    DWORD_PTR ignored = 0;
    const bool sent = SendMessageTimeoutW(target.control, WM_SETTEXT, 0,
                                          reinterpret_cast<LPARAM>(words[3].c_str()),
                                          SMTO_ABORTIFHUNG, 2000, &ignored) != 0;
    return {sent, sent ? L"set" : L"no answer"};
}

// Posted, not sent: the click may open a modal window, and the driver must not wait for it.
CommandResult Click(const DriverOptions& options, const Words& words) {
    const Target target = FindControl(options, words);
    if (!target.control) return Fail(target.error);
    const bool clickable = WaitFor(options, [&] {
        return IsWindowEnabled(target.control) && IsWindowVisible(target.control);
    });
    if (!clickable) return Fail(L"control " + words[2] + L" is disabled or hidden");
    PostMessageW(target.control, BM_CLICK, 0, 0);
    return {true, L"clicked"};
}

CommandResult WaitEnabled(const DriverOptions& options, const Words& words) {
    const Target target = FindControl(options, words);
    if (!target.control) return Fail(target.error);
    const bool enabled = WaitFor(options, [&] { return IsWindowEnabled(target.control) != 0; });
    return enabled ? CommandResult{true, L"enabled"}
                   : Fail(L"control " + words[2] + L" stays disabled");
}

CommandResult State(const DriverOptions& options, const Words& words) {
    const Target target = FindControl(options, words);
    if (!target.control) return Fail(target.error);
    DWORD_PTR checked = 0;
    SendMessageTimeoutW(target.control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &checked);
    std::wstring state = L"enabled=" + std::to_wstring(IsWindowEnabled(target.control) ? 1 : 0);
    state += L" visible=" + std::to_wstring(IsWindowVisible(target.control) ? 1 : 0);
    state += L" checked=" + std::to_wstring(checked == BST_CHECKED ? 1 : 0);
    return {true, state};
}

// The texts of a message box: every non-empty static of the window, in order.
CommandResult BoxText(const DriverOptions& options, const Words& words) {
    HWND window = WaitForWindow(options, words[1]);
    if (!window) return Fail(L"no window titled \"" + words[1] + L"\"");
    std::wstring texts;
    for (HWND child : Descendants(window)) {
        if (_wcsicmp(ClassName(child).c_str(), L"Static") != 0) continue;
        const std::wstring text = WindowText(child);
        if (text.empty()) continue;
        if (!texts.empty()) texts += L"\n";
        texts += text;
    }
    return {true, texts};
}

// The save dialog: its one edit takes the name, then OK.
CommandResult SaveAs(const DriverOptions& options, const Words& words) {
    HWND window = WaitForWindow(options, words[1]);
    if (!window) return Fail(L"no window titled \"" + words[1] + L"\"");
    for (HWND child : Descendants(window)) {
        if (_wcsicmp(ClassName(child).c_str(), L"Edit") != 0 || !IsWindowVisible(child)) continue;
        SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(words[2].c_str()));
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
        return {true, L"saved"};
    }
    return Fail(L"no file name box in \"" + words[1] + L"\"");
}

CommandResult SaveFolder(const DriverOptions& options, const Words& words) {
    HWND window = WaitForWindow(options, words[1]);
    if (!window) return Fail(L"no window titled \"" + words[1] + L"\"");
    const std::optional<std::wstring> folder = DialogFolder(window);
    return folder ? CommandResult{true, *folder} : Fail(L"\"" + words[1] + L"\" shows no folder");
}

BOOL CALLBACK CollectTitle(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<std::pair<const ProcessFilter*, std::wstring>*>(context);
    if (IsWindowVisible(window) && Matches(*search->first, window)) {
        if (!search->second.empty()) search->second += L"\n";
        search->second += WindowText(window);
    }
    return TRUE;
}

CommandResult Titles(const DriverOptions& options, const Words&) {
    std::pair<const ProcessFilter*, std::wstring> search{&options.process, {}};
    EnumWindows(CollectTitle, reinterpret_cast<LPARAM>(&search));
    return {true, search.second};
}

// The window's place on the screen: left top width height.
CommandResult Rect(const DriverOptions& options, const Words& words) {
    HWND window = WaitForWindow(options, words[1]);
    if (!window) return Fail(L"no window titled \"" + words[1] + L"\"");
    RECT rect;
    GetWindowRect(window, &rect);
    return {true, std::to_wstring(rect.left) + L" " + std::to_wstring(rect.top) + L" " +
                      std::to_wstring(rect.right - rect.left) + L" " +
                      std::to_wstring(rect.bottom - rect.top)};
}

// Every caption of the window whole in the font it is drawn with: the face, and each clipped
// caption on a line of its own (the command fails when there is one).
CommandResult Clipped(const DriverOptions& options, const Words& words) {
    HWND window = WaitForWindow(options, words[1]);
    if (!window) return Fail(L"no window titled \"" + words[1] + L"\"");
    bool anyClipped = false;
    std::wstring report = ClippedCaptions(window, anyClipped);
    return {!anyClipped, report};
}

// Whether two windows run on one thread: "same thread" or "other threads".
CommandResult Threads(const DriverOptions& options, const Words& words) {
    HWND first = WaitForWindow(options, words[1]);
    if (!first) return Fail(L"no window titled \"" + words[1] + L"\"");
    HWND second = WaitForWindow(options, words[2]);
    if (!second) return Fail(L"no window titled \"" + words[2] + L"\"");
    const DWORD firstThread = GetWindowThreadProcessId(first, nullptr);
    const DWORD secondThread = GetWindowThreadProcessId(second, nullptr);
    return {true, firstThread == secondThread ? L"same thread" : L"other threads"};
}

// Registered as the shell's program for a file type, it notes what the shell was asked to
// open: a line of UTF-8 per call, appended to FILE.
CommandResult Record(const DriverOptions&, const Words& words) {
    HANDLE file =
        CreateFileW(words[1].c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(L"cannot open " + words[1]);
    const bool ok = WriteUtf8Line(file, words[2]);
    CloseHandle(file);
    return {ok, L"recorded"};
}

// The control that has the keyboard focus in the window's thread, 0 when none.
HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// Which control has the focus and which button is the default: "focus=ID default=ID".
CommandResult Focus(const DriverOptions& options, const Words& words) {
    HWND window = WaitForWindow(options, words[1]);
    if (!window) return Fail(L"no window titled \"" + words[1] + L"\"");
    HWND focus = nullptr;
    WaitFor(options, [&] { return (focus = FocusOf(window)) != nullptr; });
    DWORD_PTR defId = 0;
    SendMessageTimeoutW(window, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 2000, &defId);
    const int focusId = focus && IsChild(window, focus) ? GetDlgCtrlID(focus) : 0;
    const int defaultId = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : 0;
    return {true, L"focus=" + std::to_wstring(focusId) + L" default=" + std::to_wstring(defaultId)};
}

// The control's styles that the user meets: "readonly=N prefix=N" (prefix: "&" underlines).
CommandResult Style(const DriverOptions& options, const Words& words) {
    const Target target = FindControl(options, words);
    if (!target.control) return Fail(target.error);
    const LONG style = GetWindowLongW(target.control, GWL_STYLE);
    wchar_t className[16] = {};
    GetClassNameW(target.control, className, 16);
    const bool isStatic = lstrcmpiW(className, L"Static") == 0;
    const bool isEdit = lstrcmpiW(className, L"Edit") == 0;
    const bool readOnly = isEdit && (style & ES_READONLY);
    const bool prefix = !isStatic || !(style & SS_NOPREFIX);
    return {true, L"readonly=" + std::to_wstring(readOnly ? 1 : 0) + L" prefix=" +
                      std::to_wstring(prefix ? 1 : 0)};
}

// A key as the keyboard gives it, posted to the focused control so that the dialog manager
// sees it in the program's own loop: "enter", "escape" or "alt+LETTER".
CommandResult Key(const DriverOptions& options, const Words& words) {
    HWND window = WaitForWindow(options, words[1]);
    if (!window) return Fail(L"no window titled \"" + words[1] + L"\"");
    HWND focus = FocusOf(window);
    HWND to = focus && (focus == window || IsChild(window, focus)) ? focus : window;
    const std::wstring& key = words[2];
    if (key == L"enter" || key == L"escape") {
        const WPARAM vk = key == L"enter" ? VK_RETURN : VK_ESCAPE;
        PostMessageW(to, WM_KEYDOWN, vk, 1);
        PostMessageW(to, WM_CHAR, key == L"enter" ? L'\r' : 0x1B, 1);
        PostMessageW(to, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
        return {true, L"pressed"};
    }
    if (key.size() == 5 && key.rfind(L"alt+", 0) == 0) {
        // Context bit 29: the Alt key is down.
        PostMessageW(to, WM_SYSCHAR, key[4], static_cast<LPARAM>(1u << 29 | 1));
        return {true, L"pressed"};
    }
    return Fail(L"unknown key " + key);
}

struct Command {
    size_t arguments;
    CommandResult (*run)(const DriverOptions&, const Words&);
};

const std::map<std::wstring, Command>& Commands() {
    // One command a line, as the usage text lists them.
    // clang-format off
    static const std::map<std::wstring, Command> commands = {
        {L"wait", {1, Wait}},
        {L"gone", {1, Gone}},
        {L"text", {2, Text}},
        {L"wait-text", {3, WaitText}},
        {L"set", {3, SetText}},
        {L"click", {2, Click}},
        {L"state", {2, State}},
        {L"box-text", {1, BoxText}},
        {L"save-as", {2, SaveAs}},
        {L"save-folder", {1, SaveFolder}},
        {L"titles", {0, Titles}},
        {L"record", {2, Record}},
        {L"rect", {1, Rect}},
        {L"wait-enabled", {2, WaitEnabled}},
        {L"clipped", {1, Clipped}},
        {L"threads", {2, Threads}},
        {L"focus", {1, Focus}},
        {L"style", {2, Style}},
        {L"key", {2, Key}},
    };
    // clang-format on
    return commands;
}

}  // namespace

CommandResult RunCommand(const DriverOptions& options, const Words& words) {
    if (words.empty()) return Fail(L"no command");
    const auto it = Commands().find(words[0]);
    if (it == Commands().end()) return Fail(L"unknown command " + words[0]);
    if (words.size() != it->second.arguments + 1) return Fail(L"wrong arguments for " + words[0]);
    return it->second.run(options, words);
}

const wchar_t* CommandSummary() {
    return L"  wait TITLE                 a window with this title appears\n"
           L"  gone TITLE                 no window with this title is left\n"
           L"  text TITLE ID              the control's text\n"
           L"  wait-text TITLE ID PART    the control's text comes to contain PART\n"
           L"  set TITLE ID TEXT          types TEXT into the control (WM_SETTEXT)\n"
           L"  click TITLE ID             clicks the button (BM_CLICK) once it is enabled\n"
           L"  wait-enabled TITLE ID      the control becomes enabled\n"
           L"  state TITLE ID             enabled=, visible=, checked=\n"
           L"  box-text TITLE             the texts of a message box\n"
           L"  save-as TITLE PATH         answers a save dialog with PATH\n"
           L"  save-folder TITLE          the folder a save dialog shows\n"
           L"  titles                     the titles of the program's visible windows\n"
           L"  rect TITLE                 the window's left, top, width and height\n"
           L"  clipped TITLE              the dialog face; fails naming each clipped caption\n"
           L"  threads TITLE OTHER        \"same thread\" or \"other threads\" for the two "
           L"windows\n"
           L"  record FILE TEXT           appends TEXT to FILE (as the shell's \"open\" program)\n"
           L"  focus TITLE                focus=ID default=ID: the focused control, the default "
           L"button\n"
           L"  style TITLE ID             readonly=N prefix=N (an edit typed into; \"&\" "
           L"underlines)\n"
           L"  key TITLE KEY              posts enter, escape or alt+LETTER to the focused "
           L"control\n";
}

bool WriteUtf8Line(HANDLE handle, const std::wstring& text) {
    const std::wstring line = text + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace zem::tests::driver
