#include "tests/win32_driver/driver_commands.h"

#include <functional>
#include <map>

#include "tests/win32_driver/caption_fit.h"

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

struct Command {
    size_t arguments;
    CommandResult (*run)(const DriverOptions&, const Words&);
};

const std::map<std::wstring, Command>& Commands() {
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
        {L"titles", {0, Titles}},
        {L"record", {2, Record}},
        {L"rect", {1, Rect}},
        {L"wait-enabled", {2, WaitEnabled}},
        {L"clipped", {1, Clipped}},
        {L"threads", {2, Threads}},
    };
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
           L"  titles                     the titles of the program's visible windows\n"
           L"  rect TITLE                 the window's left, top, width and height\n"
           L"  clipped TITLE              the dialog face; fails naming each clipped caption\n"
           L"  threads TITLE OTHER        \"same thread\" or \"other threads\" for the two "
           L"windows\n"
           L"  record FILE TEXT           appends TEXT to FILE (as the shell's \"open\" program)\n";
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
