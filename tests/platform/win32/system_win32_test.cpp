// What Windows tells the program about itself and its user: the module path (and so the log
// folder at the root of the drive it runs from), the temporary folders, the language, time.
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "platform/system.h"
#include "tests/support/child_process.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return {};
    std::string copy = test::Utf8(text);
    ::LocalFree(text);
    return copy;
}

// The helper program built beside this test.
fs::path ModuleProbe() {
    return test::FromUtf8(ModulePath()).parent_path() / "module_probe.exe";
}

class SystemWin32Test : public ::testing::Test {
  protected:
    test::CardSandbox card_;
    test::ScopedEnvironment env_;
};

// Drive E: is given to the tests by the Wine harness (scripts/wine-run maps it to a folder of
// the build tree and says so in ZEM_TEST_DRIVE_E); elsewhere E: is someone's real drive.
TEST_F(SystemWin32Test, StartedAsEZemExeTheLogFolderIsELogs) {
    if (!test::EnvironmentOf("ZEM_TEST_DRIVE_E")) GTEST_SKIP() << "no drive E: for tests";
    const fs::path program = "E:\\zem.exe";
    fs::remove(program);
    fs::copy_file(ModuleProbe(), program);
    const auto exitCode = test::RunProgram(program, {test::Utf8(card_.Root() / "facts.txt")});
    fs::remove(program);
    ASSERT_EQ(exitCode, 0);
    const auto facts = Lines(card_.Root() / "facts.txt");
    ASSERT_GE(facts.size(), 2u);
    EXPECT_EQ(facts[0], "E:\\zem.exe");
    EXPECT_EQ(facts[1], "E:\\logs");
}

// Started from a folder below the drive's root, the program is not on its card: the drive's
// logs are not its log folder.
TEST_F(SystemWin32Test, StartedFromAFolderOfEThereIsNoLogFolder) {
    if (!test::EnvironmentOf("ZEM_TEST_DRIVE_E")) GTEST_SKIP() << "no drive E: for tests";
    const fs::path folder = "E:\\Users\\bob\\Downloads\\zem";
    fs::create_directories(folder);
    fs::copy_file(ModuleProbe(), folder / "zem.exe", fs::copy_options::overwrite_existing);
    const auto exitCode =
        test::RunProgram(folder / "zem.exe", {test::Utf8(card_.Root() / "facts.txt")});
    fs::remove_all("E:\\Users");
    ASSERT_EQ(exitCode, 0);
    const auto facts = Lines(card_.Root() / "facts.txt");
    ASSERT_GE(facts.size(), 2u);
    EXPECT_EQ(facts[0], "E:\\Users\\bob\\Downloads\\zem\\zem.exe");
    EXPECT_EQ(facts[1], "(no log folder)");
}

TEST_F(SystemWin32Test, ModulePathAndArgumentsAreWide) {
    const fs::path folder =
        card_.Root() / fs::u8path("\xE8\xA8\x98\xE9\x8C\xB2 \xE3\x83\x84\xE3\x83\xBC\xE3\x83\xAB");
    fs::create_directories(folder);
    const fs::path program = folder / "zem.exe";
    fs::copy_file(ModuleProbe(), program);
    const std::string argument = "\xE6\x96\xB0 \"quoted\" back\\slash\\";
    ASSERT_EQ(test::RunProgram(program, {test::Utf8(card_.Root() / "facts.txt"), argument}), 0);
    const auto facts = Lines(card_.Root() / "facts.txt");
    ASSERT_EQ(facts.size(), 4u);
    EXPECT_EQ(test::FromUtf8(facts[0]), program) << facts[0];
    EXPECT_EQ(facts[3], argument);
}

TEST_F(SystemWin32Test, StartProgramRunsTheFileInTheWorkingDirectoryOnly) {
    fs::copy_file(ModuleProbe(), card_.Root() / "probe.exe");
    const fs::path facts = card_.Root() / "facts.txt";
    ASSERT_TRUE(StartProgram("probe.exe", {test::Utf8(facts), "/e", "two words"}));
    ASSERT_TRUE(test::WaitFor([&] { return Lines(facts).size() == 5; }));
    const auto lines = Lines(facts);
    EXPECT_EQ(test::FromUtf8(lines[0]), card_.Root() / "probe.exe");
    EXPECT_EQ(test::FromUtf8(lines[2]), card_.Root());
    EXPECT_EQ(lines[3], "/e");
    EXPECT_EQ(lines[4], "two words");

    // Programs elsewhere on the search path are never found by their bare name.
    EXPECT_FALSE(StartProgram("cmd.exe", {"/c", "exit"}));
    EXPECT_FALSE(StartProgram("missing.exe", {}));
}

TEST_F(SystemWin32Test, TempDirectoryIsTheUsersWithoutTheFinalBackslash) {
    test::UseTempDirectory(env_, card_.Root());
    EXPECT_EQ(TempDirectory(), test::Utf8(card_.Root()));
}

TEST_F(SystemWin32Test, PrivateTempFolderIsOnlyTheUsers) {
    const fs::path temp = card_.Root() / "temp";
    fs::create_directory(temp);
    test::UseTempDirectory(env_, temp);
    const auto first = PrivateTempDirectory();
    ASSERT_TRUE(first);
    const fs::path folder = test::FromUtf8(*first);
    EXPECT_EQ(folder.parent_path(), temp);
    EXPECT_TRUE(folder.filename().string().starts_with("zem-S-1-"));
    EXPECT_EQ(PrivateTempDirectory(), first);  // the folder it made is taken again

    // Only the user (whose SID names the folder) and the system may come in. Windows keeps
    // the one entry it was made with; Wine derives its entries from the folder's mode 0700.
    const std::string userSid = folder.filename().string().substr(4);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    EXPECT_EQ(SidText(owner), userSid);
    ASSERT_NE(dacl, nullptr);
    bool userAllowed = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        if (ace->Header.AceType == ACCESS_DENIED_ACE_TYPE) continue;
        const std::string sid = SidText(&ace->SidStart);
        EXPECT_TRUE(sid == userSid || sid == "S-1-5-18") << sid;
        userAllowed = userAllowed || sid == userSid;
    }
    EXPECT_TRUE(userAllowed);
    ::LocalFree(descriptor);
}

TEST_F(SystemWin32Test, APlantedFolderOrLinkIsNotTaken) {
    const fs::path temp = card_.Root() / "temp";
    fs::create_directory(temp);
    test::UseTempDirectory(env_, temp);
    const auto mine = PrivateTempDirectory();
    ASSERT_TRUE(mine);
    const fs::path name = test::FromUtf8(*mine).filename();
    fs::remove(test::FromUtf8(*mine));

    // A folder someone else made, with the access list it inherited from TEMP.
    ASSERT_TRUE(::CreateDirectoryW((temp / name).c_str(), nullptr));
    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL everyone = nullptr;
    ::GetSecurityDescriptorDacl(open, &present, &everyone, &defaulted);
    ASSERT_EQ(
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>((temp / name).c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION, nullptr, nullptr, everyone, nullptr),
        ERROR_SUCCESS);
    ::LocalFree(open);
    EXPECT_EQ(PrivateTempDirectory(), std::nullopt);
    fs::remove(temp / name);

    // A link under that name to a folder elsewhere.
    fs::create_directory(card_.Root() / "elsewhere");
    std::error_code linked;
    fs::create_directory_symlink(card_.Root() / "elsewhere", temp / name, linked);
    if (linked) GTEST_SKIP() << "no directory links here: " << linked.message();
    EXPECT_EQ(PrivateTempDirectory(), std::nullopt);
}

TEST_F(SystemWin32Test, TickCountNeverGoesBackwards) {
    const std::uint64_t before = TickCount64();
    SleepMilliseconds(100);
    const std::uint64_t after = TickCount64();
    EXPECT_GE(after - before, 50u);
    EXPECT_LT(after - before, 5000u);
}

}  // namespace
}  // namespace zem::platform
