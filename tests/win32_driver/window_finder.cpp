#include "tests/win32_driver/window_finder.h"

#include <cwctype>

namespace zem::tests::driver {
namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring ImageFileName(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return {};
    wchar_t path[MAX_PATH * 4];
    DWORD size = static_cast<DWORD>(std::size(path));
    std::wstring name;
    if (QueryFullProcessImageNameW(process, 0, path, &size)) {
        name.assign(path, size);
        const size_t cut = name.find_last_of(L"\\/");
        if (cut != std::wstring::npos) name.erase(0, cut + 1);
    }
    CloseHandle(process);
    return name;
}

struct TitleSearch {
    const ProcessFilter* filter;
    const std::wstring* title;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectByTitle(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<TitleSearch*>(context);
    if (IsWindowVisible(window) && WindowText(window) == *search->title &&
        Matches(*search->filter, window))
        search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

}  // namespace

bool Matches(const ProcessFilter& filter, HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (filter.pid != 0) return pid == filter.pid;
    if (filter.imageName.empty()) return true;
    return Lower(ImageFileName(pid)) == Lower(filter.imageName);
}

std::vector<HWND> FindWindowsByTitle(const ProcessFilter& filter, const std::wstring& title) {
    TitleSearch search{&filter, &title, {}};
    EnumWindows(CollectByTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowText(HWND window) {
    DWORD_PTR length = 0;
    // A hung window must not hang the driver.
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256];
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

}  // namespace zem::tests::driver
