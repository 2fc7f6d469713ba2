#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/environment.h"

namespace zem::test {

void SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironment(const std::string& name) {
    ::unsetenv(name.c_str());
}

std::optional<std::string> EnvironmentOf(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::filesystem::path LongPath(const std::filesystem::path& absolute) {
    return absolute;
}

void UseTempDirectory(ScopedEnvironment& env, const std::filesystem::path& folder) {
    env.Set("TMPDIR", folder.string());
}

std::filesystem::path UsePrivateTempIn(ScopedEnvironment& env,
                                       const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0700);
    env.Set("XDG_RUNTIME_DIR", folder.string());
    return folder;
}

}  // namespace zem::test
