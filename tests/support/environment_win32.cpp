#include <windows.h>

#include "platform/system.h"
#include "tests/support/environment.h"

namespace zem::test {
namespace {

std::wstring Wide(const std::string& utf8) {
    const std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
    return path.wstring();
}

}  // namespace

// The process environment itself: the program reads it through GetEnvironmentVariableW and
// libcurl through GetEnvironmentVariableA, neither of which sees the C runtime's copy.
void SetEnvironment(const std::string& name, const std::string& value) {
    ::SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
}

void UnsetEnvironment(const std::string& name) {
    ::SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
}

std::optional<std::string> EnvironmentOf(const std::string& name) {
    const std::wstring wideName = Wide(name);
    DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length);
    return Utf8(std::filesystem::path(value));
}

std::filesystem::path LongPath(const std::filesystem::path& absolute) {
    std::wstring text = absolute.wstring();
    if (text.size() < MAX_PATH - 12 || text.rfind(L"\\\\?\\", 0) == 0) return absolute;
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    return std::filesystem::path(L"\\\\?\\" + text);
}

// GetTempPathW takes TMP first, then TEMP.
void UseTempDirectory(ScopedEnvironment& env, const std::filesystem::path& folder) {
    env.Set("TMP", Utf8(folder));
    env.Set("TEMP", Utf8(folder));
}

std::filesystem::path UsePrivateTempIn(ScopedEnvironment& env,
                                       const std::filesystem::path& folder) {
    UseTempDirectory(env, folder);
    const auto reported = platform::PrivateTempDirectory();
    if (!reported) return {};
    const std::string& text = *reported;
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace zem::test
