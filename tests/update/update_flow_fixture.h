// Whole update sessions through the real main window on the headless UI: the program's jobs,
// the real worker thread, libcurl, and a test server on loopback standing in for the update
// service. A test says what the service answers, runs a session and reads the status box, the
// message boxes, the requests and the card.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/plovik_dlg.h"
#include "platform/ui/headless/headless_ui.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_server.h"
#include "tests/update/record_bytes.h"
#include "update/list/update_file_record.h"

namespace zem::update::test {

// A file the service lists and serves.
struct ServedFile {
    std::string name;     // card name, backslashes
    std::string content;  // served after "BF"; the record describes it
    std::uint8_t versionCheck = 0;
    std::string version = "v1";
};

// Whether `path` is a staging file of a card file's download: the session's own or one of
// the transfers' that run beside it.
inline bool IsStagingFile(const std::string& path) {
    return path.find("~zem-staging") != std::string::npos;
}

// The record that describes `file` exactly.
UpdateFileRecord RecordFor(const ServedFile& file);
// ver.dat bytes for `records`.
std::string VerDatBytes(const std::vector<UpdateFileRecord>& records);

struct Box {
    std::string text;
    unsigned flags = 0;
    friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box);

struct SessionOptions {
    std::string serial = "SN1001";
    std::string password = "pw42";
    bool batch = false;
    bool notify = true;
    bool logsOnCard = false;      // the program runs from the card, so its log folder is there
    std::string modulePath = {};  // else the program's path, when not empty
};

// The answer of a service that honours one "bytes=<start>-" range of `body`: 206 with the
// part and its Content-Range, 416 past the end; any other Range value gets the whole body.
zem::test::Reply RangeOf(const std::string& body, const std::string& range);

class UpdateFlowTest : public ::testing::Test {
  protected:
    UpdateFlowTest();
    ~UpdateFlowTest() override;

    // What the update request gets back.
    void AnswerLogin(std::string answer);
    void AnswerLogin(zem::test::Reply reply);
    // A file list of `files`; get.php serves each file by its index and "" for "f=-1".
    void AnswerWithList(const std::vector<ServedFile>& files);
    void AnswerWithRecords(const std::vector<UpdateFileRecord>& records);
    // What get.php answers for index i instead of the file.
    void ServeInstead(int index, zem::test::Reply reply);
    // What get.php answers for the next requests of index i, one reply each, before it
    // serves the file again.
    void ServeFirst(int index, std::vector<zem::test::Reply> replies);

    // Opens the main window, starts the update and pumps until the job has ended (in batch
    // mode until the window has closed). Requests, boxes and restarts are those of this run.
    void RunSession(const SessionOptions& options = {});

    std::string Status() const;
    std::vector<Box> Boxes() const;
    // Bodies of the get.php requests in list order: several transfers overlap, so those of
    // different records arrive in any order; those of one record stay in the order they came,
    // and the closing notice ("f=-1") comes last. With `through`, only the requests for records
    // up to that index and the notice: a run that stops at a record abandons transfers begun
    // for later ones.
    std::vector<std::string> GetRequests(std::optional<int> through = std::nullopt) const;
    // Their Range headers, in the same order; "" for a request without one.
    std::vector<std::string> GetRanges(std::optional<int> through = std::nullopt) const;
    // Paths of every request, in order.
    std::vector<std::string> RequestPaths() const;

    // What get.php serves; before the server, which reads it until it stops.
    std::mutex mutex_;
    std::vector<std::string> contents_;
    std::map<int, zem::test::Reply> instead_;
    std::map<int, std::deque<zem::test::Reply>> first_;

    // At a drive's root where the platform has one for the test, as a card is.
    zem::test::CardSandbox card_{zem::test::CardPlace::DriveRoot};
    zem::test::TestServer server_;
    platform::headless::Harness harness_;
    std::unique_ptr<app::CPlovikDlg> dialog_;
    std::optional<platform::headless::OpenDialog> window_;
    std::vector<app::HandOver> restarts_;  // WM_RESTART_CLIENT, in order

  private:
    std::vector<zem::test::ReceivedRequest> GetRequestsInListOrder(
        std::optional<int> through) const;

    std::size_t boxesBefore_ = 0;
    zem::test::Reply ServeFile(const zem::test::ReceivedRequest& request);
};

}  // namespace zem::update::test
