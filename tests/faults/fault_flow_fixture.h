// One card and one service for every fault case: a card that is partly out of date (a current
// file, a stale one, a missing one large enough to arrive in many pieces, a version-stamped
// one that ver.dat says is old, the report stylesheet) with two tool logs, and a service that
// lists and serves the new files and stores the logs it is sent. A case breaks one step, runs
// a session, and checks the card file by file; then the fault goes and the next run must bring
// the card up to date.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/update/update_flow_fixture.h"

namespace zem::update::test {

// Card files by their path below the card root ('/' separators).
using CardFiles = std::map<std::string, std::string>;

// Every regular file below `root`.
CardFiles ReadCard(const std::filesystem::path& root);

std::string Downloaded(const std::string& name, std::size_t bytes);

inline const std::string kLoggedIn = "Connecting to server... OK\r\n\r\n";
inline const Box kCompleteBox{"Update complete", platform::kMbIconInformation};
inline const Box kFailedBox{"Update failed", platform::kMbIconWarning};

class FaultFlowTest : public UpdateFlowTest {
  protected:
    FaultFlowTest();

    // List order; the index is the one get.php is asked for.
    enum : int { kReadme, kModels, kBig, kLanguage, kStylesheet, kFileCount };
    const std::vector<ServedFile>& Files() const { return files_; }
    const ServedFile& File(int index) const { return files_[static_cast<std::size_t>(index)]; }

    // The log upload answers `reply` for the log of that name instead of storing it.
    void FailLogUpload(const std::string& name, zem::test::Reply reply);

    // The card as it was before any run, logs left out.
    CardFiles OldCard() const;
    // After a run that stopped at file `failedAt`: the files before it new, the rest old.
    CardFiles CardAfterFailureAt(int failedAt) const;
    // After a complete run.
    CardFiles UpToDateCard() const;

    // The card without its logs equals `expected`; every log is on the card as it was or
    // stored by the service, never lost; no log stored was left half-sent.
    void ExpectCard(const CardFiles& expected) const;
    // Logs still on the card (names below logs/).
    std::vector<std::string> LogsOnCard() const;
    // Log contents the service answered 2xx for, by file name.
    std::map<std::string, std::string> StoredLogs() const;

    // Clears every fault, runs again and expects `outcome`, the card up to date and every log
    // gone to the service.
    void ExpectNextRunRecovers(const Box& outcome = kCompleteBox);

  private:
    zem::test::Reply StoreLog(const zem::test::ReceivedRequest& request);

    std::vector<ServedFile> files_;
    std::map<std::string, std::string> oldLogs_;
    mutable std::mutex logMutex_;
    std::map<std::string, std::string> stored_;
    std::map<std::string, zem::test::Reply> logFaults_;
};

}  // namespace zem::update::test
