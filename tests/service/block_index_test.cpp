// Block indexes as the service makes, keeps and serves them: the same bytes as the program's
// own builder gives (which the program's reader and scan are tested against), made for the large
// files only, kept in the catalog folder and read from there, made again for a changed file on
// SIGHUP, and served to a session alone.
#include "service/catalog/block_index_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <string>

#include "digest/block_index.h"
#include "tests/service/service_fixture.h"
#include "tests/support/sandbox.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

std::string ProgramIndexOf(const std::string& bytes) {
    digest::BlockIndexBuilder builder(bytes.size());
    builder.Update(bytes.data(), bytes.size());
    return builder.Finish().value_or("");
}

TEST(BlockIndexFileTest, TheServiceMakesTheIndexTheProgramReads) {
    EXPECT_EQ(service::kMinIndexedFileBytes, digest::kMinIndexedFileBytes);
    TempDir temp;
    for (std::size_t size : {0u, 1u, 1024u, 1025u, 300'000u, (1u << 20) + 7u, (4u << 20) + 1u}) {
        SCOPED_TRACE(size);
        const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        WriteFile(temp.Path() / "file", bytes);
        const std::optional<std::string> index =
            service::BuildBlockIndex(temp.Path() / "file", size);
        ASSERT_TRUE(index);
        EXPECT_EQ(ProgramIndexOf(bytes), *index);
        EXPECT_TRUE(digest::ParseBlockIndex(*index));
        EXPECT_FALSE(service::BuildBlockIndex(temp.Path() / "file", size + 1));
    }
}

class BlockIndexServiceTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("Maps\\large.bin", large_);
        AddCardFile("small.txt", std::string(service::kMinIndexedFileBytes - 1, 's'));
        AddAccount("SN1", "good1", true);
    }
    std::vector<fs::path> Kept() const {
        std::vector<fs::path> kept;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Catalog() / "blocks", ec)) {
            kept.push_back(entry.path());
        }
        return kept;
    }
    const std::string large_ = RandomBytes(service::kMinIndexedFileBytes + 5000, 7);
};

TEST_F(BlockIndexServiceTest, ASessionGetsTheIndexOfALargeFileAnd404ForASmallOne) {
    StartService();
    EXPECT_EQ(403, NewClient()->Get("/script/blocks.php?f=0").status);
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    // The list is sorted by name: "Maps\large.bin" before "small.txt".
    HttpReply index = tool->Get("/script/blocks.php?f=0");
    EXPECT_EQ(200, index.status);
    EXPECT_EQ(ProgramIndexOf(large_), index.body);
    EXPECT_EQ(404, tool->Get("/script/blocks.php?f=1").status);
    EXPECT_EQ(404, tool->Get("/script/blocks.php?f=2").status);
    EXPECT_EQ(400, tool->Get("/script/blocks.php?f=-1").status);
    EXPECT_EQ(400, tool->Get("/script/blocks.php").status);
}

TEST_F(BlockIndexServiceTest, TheKeptIndexIsReadAndAChangedFileGetsANewOneOnSighup) {
    StartService();
    ASSERT_EQ(1u, Kept().size());
    const fs::path first = Kept()[0];
    EXPECT_EQ(ProgramIndexOf(large_), ReadFile(first));
    Service().Stop();

    // A kept index is what a start reads (here one planted in its place, of the right shape).
    const std::string planted = ProgramIndexOf(RandomBytes(large_.size(), 8));
    WriteFile(first, planted);
    StartService();
    auto tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    EXPECT_EQ(planted, tool->Get("/script/blocks.php?f=0").body);

    // One cut short is made again.
    Service().Stop();
    WriteFile(first, planted.substr(0, planted.size() - 1));
    StartService();
    tool = NewClient();
    ASSERT_EQ('L', Login(*tool, "SN1", "good1").body[0]);
    EXPECT_EQ(ProgramIndexOf(large_), tool->Get("/script/blocks.php?f=0").body);

    const std::string changed = RandomBytes(large_.size() + 3, 9);
    AddCardFile("Maps\\large.bin", changed);
    Service().Signal(SIGHUP);
    auto after = NewClient();
    ASSERT_TRUE(WaitFor([&] {
        Login(*after, "SN1", "good1");
        return after->Get("/script/blocks.php?f=0").body == ProgramIndexOf(changed);
    }));
    EXPECT_EQ(2u, Kept().size());
}

// Kept indexes no catalog names go at a load once nobody has read them for a day; those of the
// catalog, any an instance may have read lately, and files not of the service's own stay.
TEST_F(BlockIndexServiceTest, ALoadRemovesTheIndexesNoCatalogNamesOnceTheyAreOld) {
    StartService();
    ASSERT_EQ(1u, Kept().size());
    const fs::path named = Kept()[0];
    Service().Stop();
    const auto old =
        fs::file_time_type::clock::now() - service::kStaleIndexAge - std::chrono::minutes(1);
    const fs::path blocks = Catalog() / "blocks";
    const std::string other = std::string(32, 'a') + "-300000.zbi";
    const struct {
        fs::path path;
        bool old;
        bool stays;
    } files[] = {
        {named, true, true},
        {blocks / other, true, false},
        {blocks / (std::string(32, 'b') + "-300000.zbi"), false, true},
        {blocks / (other + ".new-4242"), true, false},
        {blocks / (std::string(32, 'c') + "-300000.zbi.new-4243"), false, true},
        {blocks / "notes.txt", true, true},
        {blocks / (std::string(31, 'a') + "-300000.zbi"), true, true},
    };
    for (const auto& file : files) {
        if (file.path != named) WriteFile(file.path, "index");
        if (file.old) fs::last_write_time(file.path, old);
    }
    StartService();
    for (const auto& file : files) {
        SCOPED_TRACE(file.path.filename().string());
        EXPECT_EQ(file.stays, fs::exists(file.path));
    }
    // Read at this load: another instance's load leaves it a day more.
    EXPECT_GT(fs::last_write_time(named), old + std::chrono::minutes(30));
}

}  // namespace
}  // namespace zem::test
