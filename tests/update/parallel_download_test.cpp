// Several card files in flight at once: the service sees overlapping get.php requests, while
// the card, ver.dat, the status text and the boxes are those of one transfer at a time, files
// are installed in list order whatever order their replies finish in, and a failed record
// stops the run with nothing after it installed and no staging file left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/environment.h"
#include "tests/support/sandbox.h"
#include "tests/update/update_flow_fixture.h"
#include "update/list/program_files.h"

namespace zem::update::test {
namespace {

using namespace std::chrono_literals;
using zem::test::ReceivedRequest;
using zem::test::Reply;

const std::string kLoggedIn = "Connecting to server... OK\r\n\r\n";
const Box kCompleteBox{"Update complete", platform::kMbIconInformation};
const Box kFailedBox{"Update failed", platform::kMbIconWarning};

std::string Downloaded(const ServedFile& file) {
    return "Downloading file: " + file.name + "\r\n  * " + std::to_string(file.content.size()) +
           " bytes: OK\r\n\r\n";
}

std::string CardPath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// get.php as the service answers it, with a gate that holds each reply until `gateAt`
// requests are open at once (or a while has passed), and a delay per index.
class GatedFiles {
  public:
    explicit GatedFiles(std::vector<ServedFile> files) : files_(std::move(files)) {}

    Reply Answer(const ReceivedRequest& request) {
        const int index = std::stoi(request.Field("f"));
        {
            std::unique_lock lock(mutex_);
            ++open_;
            mostOpen_ = std::max(mostOpen_, open_);
            changed_.notify_all();
            changed_.wait_for(lock, 5s, [&] { return open_ >= gateAt_ || mostOpen_ >= gateAt_; });
            --open_;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= files_.size()) return {.body = ""};
        Reply reply{.body = "BF" + files_[static_cast<std::size_t>(index)].content};
        if (const auto it = delays_.find(index); it != delays_.end()) reply.delay = it->second;
        if (const auto it = instead_.find(index); it != instead_.end()) reply = it->second;
        return reply;
    }
    int MostOpen() const {
        std::lock_guard lock(mutex_);
        return mostOpen_;
    }

    int gateAt_ = 1;
    std::map<int, std::chrono::milliseconds> delays_;
    std::map<int, Reply> instead_;

  private:
    std::vector<ServedFile> files_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int open_ = 0;
    int mostOpen_ = 0;
};

class ParallelDownloadTest : public UpdateFlowTest {
  protected:
    ParallelDownloadTest() {
        server_.Route("/script/logupload.php", Reply{.body = "OK"});
        for (int i = 0; i < 12; ++i) {
            files_.push_back(
                {"Data\\set" + std::to_string(i % 3) + "\\file" + std::to_string(i) + ".bin",
                 "content of file " + std::to_string(i) + std::string(i * 700, 'x')});
        }
        // Every third file is already current: judged on the card, never asked for.
        for (std::size_t i = 2; i < files_.size(); i += 3) Place(i);
        card_.Write("pass.ini", "serial=A\npass=B\n");  // a card, filled without a question
    }

    void Remove(const std::string& relative) const {
        std::filesystem::remove(card_.Root() / relative);
    }
    void Place(std::size_t i) { card_.Write(CardPath(files_[i].name), files_[i].content); }

    void Serve(GatedFiles& gated) {
        AnswerWithList(files_);
        server_.Route("/script/get.php",
                      [&gated](const ReceivedRequest& request) { return gated.Answer(request); });
    }

    // Runs with `transfers` in flight and records the order card files were installed in.
    void RunWith(const char* transfers) {
        zem::test::ScopedEnvironment env("ZEM_TRANSFERS", transfers);
        installed_.clear();
        platform::SetFileFaultHook([this](platform::FileOp op, const std::string& path) {
            if (op != platform::FileOp::Rename || path.find("~zem-staging") == std::string::npos) {
                return false;
            }
            // A whole file on its way to its card name; kept parts move too.
            const std::string bytes = zem::test::ReadWholeFile(path);
            for (const ServedFile& file : files_) {
                if (file.content == bytes) installed_.push_back(bytes);
            }
            return false;
        });
        RunSession({.logsOnCard = true});
        platform::SetFileFaultHook(nullptr);
    }

    void ExpectNoStagingFile() const {
        EXPECT_FALSE(card_.Exists(kStagingPath));
        for (unsigned slot = 1; slot <= kMaxTransfers; ++slot) {
            EXPECT_FALSE(card_.Exists(TransferStagingPath(slot))) << slot;
        }
    }

    std::vector<std::string> CardContents() const {
        std::vector<std::string> contents;
        for (const ServedFile& file : files_) {
            contents.push_back(card_.Exists(CardPath(file.name)) ? card_.Read(CardPath(file.name))
                                                                 : "(none)");
        }
        contents.push_back(card_.Read("ver.dat"));
        return contents;
    }

    std::vector<std::string> ContentsOf(std::vector<std::size_t> indices) const {
        std::vector<std::string> contents;
        for (std::size_t i : indices) contents.push_back(files_[i].content);
        return contents;
    }

    std::vector<ServedFile> files_;
    std::vector<std::string> installed_;
};

TEST_F(ParallelDownloadTest, OverlappingRequestsGiveTheCardAndTextsOfOneAtATime) {
    GatedFiles oneByOne(files_);
    Serve(oneByOne);
    RunWith("1");
    ASSERT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(oneByOne.MostOpen(), 1);
    const std::string status = Status();
    const std::vector<std::string> card = CardContents();
    const std::vector<std::string> order = installed_;

    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (i % 3 != 2) Remove(CardPath(files_[i].name));
    }
    Remove("ver.dat");
    GatedFiles gated(files_);
    gated.gateAt_ = 4;  // no reply leaves before four requests are open at once
    Serve(gated);
    RunWith("8");
    EXPECT_GE(gated.MostOpen(), 4);
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(CardContents(), card);
    EXPECT_EQ(installed_, order);
    EXPECT_EQ(GetRequests(), (std::vector<std::string>{"f=0", "f=1", "f=3", "f=4", "f=6", "f=7",
                                                       "f=9", "f=10", "f=-1"}));
    ExpectNoStagingFile();
}

TEST_F(ParallelDownloadTest, RepliesThatFinishFirstWaitForTheFilesBeforeThem) {
    GatedFiles gated(files_);
    // The first files answer last: the later replies arrive whole before them.
    gated.delays_ = {{0, 400ms}, {1, 300ms}, {3, 200ms}};
    Serve(gated);
    RunWith("8");
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(installed_, ContentsOf({0, 1, 3, 4, 6, 7, 9, 10}));
    std::string status = kLoggedIn;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 9, 10}) status += Downloaded(files_[i]);
    EXPECT_EQ(Status(), status);
    ExpectNoStagingFile();
}

// N transfers in flight hold N connections: the session's own, idle while the siblings fetch,
// carries one of them rather than standing beside them.
TEST_F(ParallelDownloadTest, EightTransfersInFlightHoldEightConnections) {
    for (std::size_t i = 2; i < files_.size(); i += 3) Remove(CardPath(files_[i].name));
    GatedFiles gated(files_);
    gated.gateAt_ = 8;  // no reply leaves before eight requests are open at once
    Serve(gated);
    RunWith("8");
    EXPECT_EQ(Boxes(), std::vector<Box>{kCompleteBox});
    EXPECT_EQ(gated.MostOpen(), 8);
    std::set<int> connections;
    for (const ReceivedRequest& request : server_.Requests()) connections.insert(request.peerPort);
    EXPECT_LE(connections.size(), 8u);
    ExpectNoStagingFile();
}

// Record 3 fails while the records after it have arrived: nothing after it is installed,
// their staging files are gone, the texts are those of a run that stopped there, and ver.dat
// keeps the card's old record.
TEST_F(ParallelDownloadTest, AFailedRecordDropsTheRepliesAfterIt) {
    struct Case {
        const char* name;
        Reply reply;
        std::string statusTail;
        std::vector<Box> boxes;
        std::size_t keptBytes;  // of record 3's file, for the next run to go on from
    };
    const std::string failedName = "Downloading file: " + files_[3].name + "\r\n ";
    const Case cases[] = {
        {"no prefix",
         {.body = "XXnot a card file", .delay = 300ms},
         " * 15 bytes: Error\r\n\r\n",
         {{"Download cannot be completed (3)", 0}, kFailedBox},
         0},
        {"longer than any listed file",
         {.body = "BF" + std::string(20000, 'y'), .delay = 300ms},
         "",
         {{"Download cannot be completed (2)", 0}, kFailedBox},
         0},
        // Cut every time: retried at its turn, and its received part kept.
        {"cut",
         {.body = "BF" + files_[3].content, .delay = 300ms, .cutAfter = 100},
         "",
         {{"Download cannot be completed (1)", 0}, kFailedBox},
         98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card_.Write("ver.dat", "previous record");
        GatedFiles gated(files_);
        gated.instead_[3] = c.reply;
        Serve(gated);
        RunWith("8");
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(Status(), kLoggedIn + Downloaded(files_[0]) + Downloaded(files_[1]) + failedName +
                                c.statusTail);
        EXPECT_EQ(installed_, ContentsOf({0, 1}));
        for (std::size_t i : {4, 6, 7, 9, 10}) EXPECT_FALSE(card_.Exists(CardPath(files_[i].name)));
        EXPECT_EQ(card_.Read("ver.dat"), "previous record");
        ExpectNoStagingFile();
        if (c.keptBytes > 0) {
            EXPECT_EQ(card_.Read(kPartialPath), files_[3].content.substr(0, c.keptBytes));
        } else {
            EXPECT_FALSE(card_.Exists(kPartialPath));
        }
        Remove(CardPath(files_[0].name));
        Remove(CardPath(files_[1].name));
        Remove(kPartialPath);
        Remove(kPartialRecordPath);
    }
}

}  // namespace
}  // namespace zem::update::test
