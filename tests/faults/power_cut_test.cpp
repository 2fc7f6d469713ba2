// A card pulled or the power cut after an update: the card's file system may keep the new
// names of the files written last but not all of their data (cut short, empty, or the right
// length of zeros), and ver.dat may lose the tail of its last record. The next run must find
// each such file not current, fetch it again, and leave the card exactly as the list says.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/faults/fault_flow_fixture.h"
#include "update/list/update_file_record.h"

namespace zem::update::test {
namespace {

namespace fs = std::filesystem;

struct Damage {
    const char* what;
    std::function<std::string(const std::string&)> leave;  // what the card keeps of a file
};

const Damage kDamages[] = {
    {"cut short", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }},
    {"emptied", [](const std::string&) { return std::string(); }},
    {"zeros of the right length",
     [](const std::string& bytes) { return std::string(bytes.size(), '\0'); }},
};

class PowerCutTest : public FaultFlowTest {
  protected:
    void RunToTheEnd() {
        RunSession({.logsOnCard = true});
        ASSERT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
        ExpectCard(UpToDateCard());
    }

    void Leave(int index, const std::string& bytes) {
        std::string path = File(index).name;
        std::replace(path.begin(), path.end(), '\\', '/');
        card_.Write(path, bytes);
    }

    void ExpectRefetched(const std::vector<std::string>& requests) {
        AnswerWithList(Files());
        RunSession({.logsOnCard = true});
        EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
        EXPECT_EQ(GetRequests(), requests);
        ExpectCard(UpToDateCard());
    }
};

// The files installed last: one judged by its digest, one by its version stamp.
TEST_F(PowerCutTest, FilesLeftIncompleteAreFetchedAgain) {
    RunToTheEnd();
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        Leave(kLanguage, damage.leave(File(kLanguage).content));
        Leave(kStylesheet, damage.leave(File(kStylesheet).content));
        Leave(kBig, damage.leave(File(kBig).content));
        ExpectRefetched({"f=2", "f=3", "f=4", "f=-1"});  // and the card is whole again
    }
}

TEST_F(PowerCutTest, TornVerDatIsReadAsFarAsItsWholeRecords) {
    RunToTheEnd();
    // The stamped file's record is the one torn; the stylesheet's is gone altogether.
    fs::resize_file(card_.Root() / "ver.dat", kRecordBytes * kLanguage + kRecordBytes / 2);
    ExpectRefetched({"f=3", "f=-1"});
}

}  // namespace
}  // namespace zem::update::test
