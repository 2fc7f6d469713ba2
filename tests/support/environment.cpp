#include "tests/support/environment.h"

namespace zem::test {

ScopedEnvironment::~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            SetEnvironment(it->first, *it->second);
        else
            UnsetEnvironment(it->first);
    }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
    Save(name);
    SetEnvironment(name, value);
}

void ScopedEnvironment::Unset(const std::string& name) {
    Save(name);
    UnsetEnvironment(name);
}

void ScopedEnvironment::Save(const std::string& name) {
    saved_.emplace_back(name, EnvironmentOf(name));
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Slashed(std::string nativePath) {
    for (char& c : nativePath) {
        if (c == '\\') c = '/';
    }
    return nativePath;
}

std::filesystem::path FromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace zem::test
