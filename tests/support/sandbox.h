// Test fixtures: a temporary card folder that is the working directory for the test, and a
// wait-for helper for conditions another thread brings about.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zem::test {

// A new, empty folder below the system's temporary folder, named `prefix` and a random number.
std::filesystem::path MakeTempFolder(const std::string& prefix);

// Where a card sandbox lies. A card is the root of its drive, and only there is the drive's
// "logs" the program's log folder: DriveRoot takes the root of the drive the Windows test
// harness gives each test process (see CardDriveRoot), when it is there and free; otherwise,
// and on POSIX, a temporary folder as for Temporary.
enum class CardPlace { Temporary, DriveRoot };

class CardSandbox {
  public:
    // Makes a fresh folder (or empties the drive's root) and enters it.
    explicit CardSandbox(CardPlace place = CardPlace::Temporary);
    ~CardSandbox();  // leaves it and removes it (empties the drive's root)
    CardSandbox(const CardSandbox&) = delete;
    CardSandbox& operator=(const CardSandbox&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // Writes a file below the root (folders are made); `relative` uses '/'.
    std::filesystem::path Write(const std::string& relative, std::string_view bytes) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

  private:
    std::filesystem::path Below(const std::string& relative) const;
    std::filesystem::path root_;
    std::filesystem::path previous_;
    bool atDriveRoot_ = false;
};

// The whole file ("" when it cannot be read), and a whole file written with its folders made.
std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Polls `condition` until it holds or `timeout` passes; returns its last value.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace zem::test
