#include "tests/support/sandbox.h"

#include "tests/support/environment.h"

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zem::test {

namespace fs = std::filesystem;

fs::path MakeTempFolder(const std::string& prefix) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / (prefix + std::to_string(random() % 1000000000));
        std::error_code ec;
        // Fails when the name is taken, so the folder is ours alone.
        if (fs::create_directory(candidate, ec)) {
            fs::permissions(candidate, fs::perms::owner_all, ec);
            return fs::canonical(candidate);
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

namespace {

// The drive root is one folder per process; one sandbox at a time holds it.
bool driveRootTaken = false;

void EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            RemoveTree(entry.path());
        } else {
            // A read-only file (a test's fault) goes too.
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
            fs::remove(entry.path(), ec);
        }
    }
}

}  // namespace

CardSandbox::CardSandbox(CardPlace place) : previous_(fs::current_path()) {
    std::optional<fs::path> driveRoot =
        place == CardPlace::DriveRoot && !driveRootTaken ? CardDriveRoot() : std::nullopt;
    if (driveRoot) {
        driveRootTaken = atDriveRoot_ = true;
        root_ = *driveRoot;
        EmptyFolder(root_);
    } else {
        root_ = MakeTempFolder("zem-card-");
    }
    fs::current_path(root_);
}

CardSandbox::~CardSandbox() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    if (atDriveRoot_) {
        EmptyFolder(root_);
        driveRootTaken = false;
    } else {
        RemoveTree(root_);
    }
}

// `relative` is UTF-8 like every card path, and may reach past MAX_PATH.
fs::path CardSandbox::Below(const std::string& relative) const {
    return LongPath(root_ / FromUtf8(relative));
}

fs::path CardSandbox::Write(const std::string& relative, std::string_view bytes) const {
    fs::path path = Below(relative);
    WriteWholeFile(path, bytes);
    return path;
}

std::string CardSandbox::Read(const std::string& relative) const {
    return ReadWholeFile(Below(relative));
}

bool CardSandbox::Exists(const std::string& relative) const {
    return fs::exists(Below(relative));
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWholeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace zem::test
