// Environment variables for tests on every platform, and a private temporary folder that
// platform::PrivateTempDirectory() then reports.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zem::test {

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);
std::optional<std::string> EnvironmentOf(const std::string& name);

// Sets or clears variables; the destructor restores what was there before.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const std::string& name, const std::string& value) { Set(name, value); }
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

  private:
    void Save(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Makes `folder` (which must exist) the place of the user's private temporary folder for the
// rest of the test (through `env`), and returns the folder that the platform then reports:
// on POSIX `folder` itself, made mode 0700; on Windows the private folder the platform
// creates below it.
std::filesystem::path UsePrivateTempIn(ScopedEnvironment& env, const std::filesystem::path& folder);

// Makes `folder` the user's temporary directory (platform::TempDirectory()) for the test.
void UseTempDirectory(ScopedEnvironment& env, const std::filesystem::path& folder);

// Whether the system would run the file: its owner's execute bit on POSIX; on Windows, where
// the name decides, whether it exists.
bool IsExecutableFile(const std::filesystem::path& path);

// On Windows the root ("X:\\") of a drive of this test process's own, which scripts/wine-run
// makes for every program it runs and names in ZEM_TEST_CARD_DRIVE; nothing on POSIX, where
// any folder can stand for a card's root.
std::optional<std::filesystem::path> CardDriveRoot();

// The program's path on a card at `cardRoot`, so that its log folder is the card's "logs":
// "zem.exe" in the card folder on POSIX; on Windows, where the log folder is only ever at a
// drive's root, "X:\\zem.exe" for a card at the root of X: and otherwise the long form of the
// path, which gives no log folder.
std::string CardProgramPath(const std::filesystem::path& cardRoot);

// A drive path that leads to the card's root, as the program on a card at `cardRoot` would
// see it: on Windows the card's own drive ("X:") when the card is at its root; on POSIX
// "M:", whose paths ("M:\\logs") are the card's folder "M:" ("M:/logs"), named by
// `rootInCard`. Nothing when the card is not at a drive's root on Windows.
struct CardDrive {
    std::string letter;      // "X:"
    std::string rootInCard;  // the folder the drive's root is, relative to the card ("." or "M:")
};
std::optional<CardDrive> CardDriveOf(const std::filesystem::path& cardRoot);

// The error number a rename onto an existing folder reports (EISDIR; ERROR_ACCESS_DENIED).
int RenameOntoFolderError();

// A native path with '/' for every separator, to match path tails written with '/'.
std::string Slashed(std::string nativePath);

// Removes a folder and all below it, however long the paths inside; errors are ignored.
void RemoveTree(const std::filesystem::path& absolute);

// Makes `link` a symbolic link to `target` (a folder when `directory`); false where the
// system cannot make one (Wine's links are a stub that makes nothing).
bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& link,
              bool directory);

// Makes `link` a link to the file `target` as the host system itself would: a symbolic link,
// or with `hard` a second name of the same file. Under Wine it runs the host's own `ln`, so
// that the test meets what a card folder of the host holds; false where it cannot.
bool MakeHostLink(const std::filesystem::path& target, const std::filesystem::path& link,
                  bool hard);

// A path as UTF-8 (path::string() is the native narrow code page on Windows), and back.
std::string Utf8(const std::filesystem::path& path);
std::filesystem::path FromUtf8(const std::string& utf8);

// An absolute path in the form that reaches beyond MAX_PATH on Windows (itself on POSIX).
std::filesystem::path LongPath(const std::filesystem::path& absolute);

}  // namespace zem::test
