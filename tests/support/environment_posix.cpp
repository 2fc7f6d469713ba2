#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::optional<std::filesystem::path> CardDriveRoot() {
    return std::nullopt;
}

std::string CardProgramPath(const std::filesystem::path& cardRoot) {
    return (cardRoot / "zem.exe").string();
}

std::optional<CardDrive> CardDriveOf(const std::filesystem::path&) {
    return CardDrive{"M:", "M:"};
}

int RenameOntoFolderError() {
    return EISDIR;
}

void RemoveTree(const std::filesystem::path& absolute) {
    std::error_code ignored;
    std::filesystem::remove_all(absolute, ignored);
}

bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& link,
              bool directory) {
    std::error_code ec;
    if (directory)
        std::filesystem::create_directory_symlink(target, link, ec);
    else
        std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

bool MakeHostLink(const std::filesystem::path& target, const std::filesystem::path& link,
                  bool hard) {
    if (hard) return ::link(target.c_str(), link.c_str()) == 0;
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool IsExecutableFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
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
