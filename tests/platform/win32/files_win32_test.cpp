// The Windows file rules the program relies on: a rename never replaces, a replace does, a
// file held open without delete sharing cannot be replaced, names are UTF-8 card paths of any
// script and may be long, sizes are 64-bit.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

namespace fs = std::filesystem;

// Holds a file open the way another program might: reading and writing allowed to others,
// deleting (and so renaming over it) not.
class ForeignHandle {
  public:
    explicit ForeignHandle(const fs::path& path)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~ForeignHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

class FilesWin32Test : public ::testing::Test {
  protected:
    test::CardSandbox card_;
};

TEST_F(FilesWin32Test, RenameAndReplaceFollowTheWindowsRules) {
    struct Case {
        const char* name;
        bool replace;
        bool targetExists;
        bool targetHeldOpen;
        bool ok;
        int error;  // GetLastError of the failure
    };
    const Case cases[] = {
        {"rename to a free name", false, false, false, true, 0},
        {"rename onto a file", false, true, false, false, ERROR_ALREADY_EXISTS},
        {"replace a file", true, true, false, true, 0},
        {"replace onto a free name", true, false, false, true, 0},
        {"replace a file held open", true, true, true, false, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card_.Write("Data/new.bin", "new");
        if (c.targetExists) card_.Write("Data/old.bin", "old");
        {
            std::optional<ForeignHandle> holder;
            if (c.targetHeldOpen) holder.emplace(card_.Root() / "Data" / "old.bin");
            ASSERT_EQ(holder && holder->IsOpen(), c.targetHeldOpen);
            const bool ok = c.replace ? RenameReplace("Data\\new.bin", "Data\\old.bin")
                                      : RenameNoReplace("Data\\new.bin", "Data\\old.bin");
            EXPECT_EQ(ok, c.ok);
            if (!c.ok) {
                EXPECT_EQ(LastFileError(), c.error);
            }
        }
        EXPECT_EQ(card_.Read("Data/old.bin"), c.ok ? "new" : "old");
        EXPECT_EQ(card_.Exists("Data/new.bin"), !c.ok);
        fs::remove_all(card_.Root() / "Data");
    }
}

TEST_F(FilesWin32Test, AFileWeStillHoldOpenCanBeMovedIntoPlace) {
    card_.Write("target.bin", "old");
    auto writing = File::Open("staging.tmp", File::Mode::WriteTruncate);
    ASSERT_TRUE(writing);
    ASSERT_TRUE(writing->Write("new", 3));
    EXPECT_TRUE(RenameReplace("staging.tmp", "target.bin")) << LastFileError();
    EXPECT_TRUE(writing->Close());
    EXPECT_EQ(card_.Read("target.bin"), "new");

    auto reading = File::Open("target.bin", File::Mode::Read);
    ASSERT_TRUE(reading);
    EXPECT_TRUE(RenameNoReplace("target.bin", "renamed.bin")) << LastFileError();
    char buffer[8];
    EXPECT_EQ(reading->Read(buffer, sizeof buffer), 3);
}

TEST_F(FilesWin32Test, AFileOpenForWritingCannotBeReadMeanwhile) {
    auto writing = File::Open("log.txt", File::Mode::WriteTruncate);
    ASSERT_TRUE(writing);
    EXPECT_EQ(File::Open("log.txt", File::Mode::Read), nullptr);
    EXPECT_EQ(LastFileError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(File::Open("log.txt", File::Mode::CreateNew), nullptr);
    EXPECT_EQ(LastFileError(), ERROR_FILE_EXISTS);
}

TEST_F(FilesWin32Test, JapaneseNamesRoundTripAsUtf8) {
    const std::string folder = "\xE8\xA8\x98\xE9\x8C\xB2";                // 記録
    const std::string file = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin";  // データ.bin
    ASSERT_TRUE(CreateDirectoryAt(folder));
    EXPECT_FALSE(CreateDirectoryAt(folder));
    EXPECT_EQ(LastFileError(), ERROR_ALREADY_EXISTS);
    auto out = File::Open(folder + "\\" + file, File::Mode::CreateNew);
    ASSERT_TRUE(out && out->Write("abc", 3) && out->Close());
    EXPECT_EQ(card_.Read(folder + "/" + file), "abc");  // the name the system shows

    const auto entries = ListDirectory(folder);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, file);
    EXPECT_TRUE(RenameNoReplace(folder + "\\" + file, folder + "\\\xE6\x96\xB0.bin"));  // 新
    EXPECT_EQ(FileSize64(folder + "/\xE6\x96\xB0.bin"), 3);
}

TEST_F(FilesWin32Test, NamesAtTheLengthLimits) {
    // A name of 255 characters is the most a component may have; a path beyond MAX_PATH
    // works once it goes through the long form.
    const std::string longest(255, 'n');
    auto out = File::Open(longest, File::Mode::CreateNew);
    ASSERT_TRUE(out && out->Close());
    EXPECT_EQ(FileSize64(longest), 0);
    EXPECT_EQ(File::Open(longest + "n", File::Mode::CreateNew), nullptr);

    std::string deep;
    for (int i = 0; i < 3; ++i) {
        deep += std::string(120, static_cast<char>('a' + i));
        ASSERT_TRUE(CreateDirectoryAt(deep)) << deep.size();
        deep += "\\";
    }
    const std::string file = deep + "end.bin";
    ASSERT_GT(test::Utf8(card_.Root()).size() + file.size(), std::size_t{MAX_PATH});
    out = File::Open(file, File::Mode::CreateNew);
    ASSERT_TRUE(out && out->Write("x", 1) && out->Close());
    EXPECT_EQ(FileSize64(file), 1);
    EXPECT_TRUE(RenameNoReplace(file, deep + "moved.bin"));
    EXPECT_TRUE(DeleteFileAt(deep + "moved.bin"));
}

TEST_F(FilesWin32Test, HiddenIsTheAttributeAndSizesAre64Bit) {
    card_.Write("plain.bin", "");
    card_.Write("hidden.bin", "");
    ASSERT_TRUE(::SetFileAttributesW((card_.Root() / "hidden.bin").c_str(), FILE_ATTRIBUTE_HIDDEN));
    HANDLE big = ::CreateFileW((card_.Root() / "big.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, 0, nullptr);
    ASSERT_NE(big, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 5LL << 30;
    ASSERT_TRUE(::SetFilePointerEx(big, size, nullptr, FILE_BEGIN) && ::SetEndOfFile(big));
    ::CloseHandle(big);

    EXPECT_EQ(FileSize64("big.bin"), 5LL << 30);
    const auto entries = ListDirectory(".");
    ASSERT_TRUE(entries);
    for (const DirEntry& e : *entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.isHidden, e.name == "hidden.bin");
        EXPECT_FALSE(e.isDirectory);
        EXPECT_FALSE(e.isLink);
    }
    EXPECT_TRUE(SetExecutable("hidden.bin"));  // nothing to do on Windows
    EXPECT_FALSE(SetExecutable("missing.bin"));
}

TEST_F(FilesWin32Test, CardPathsBecomeBackslashPaths) {
    EXPECT_EQ(NativePath("Support/updater\\zem.exe"), "Support\\updater\\zem.exe");
    EXPECT_EQ(NativePath("E:\\logs"), "E:\\logs");
}

}  // namespace
}  // namespace zem::platform
