#include "tests/update/update_flow_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

#include "app/main_window_jobs.h"
#include "app/message_catalog.h"
#include "platform/files.h"
#include "program/program_jobs.h"
#include "res/control_ids.h"
#include "tests/support/environment.h"
#include "tests/update/record_bytes.h"
#include "update/list/file_list.h"

namespace zem::update::test {

UpdateFileRecord RecordFor(const ServedFile& file) {
    UpdateFileRecord record{};
    std::memcpy(record.name, file.name.data(), std::min(file.name.size(), kNameBytes));
    record.size = static_cast<std::uint32_t>(file.content.size());
    std::memcpy(record.version, file.version.data(), std::min(file.version.size(), kVersionBytes));
    record.versionCheck = file.versionCheck;
    Md5Into(file.content, record.digest);
    return record;
}

std::string VerDatBytes(const std::vector<UpdateFileRecord>& records) {
    std::string bytes(records.size() * kRecordBytes, '\0');
    for (std::size_t i = 0; i < records.size(); ++i) {
        EncodeRecord(records[i], reinterpret_cast<std::uint8_t*>(bytes.data()) + i * kRecordBytes,
                     SizeOrder::LittleEndian);
    }
    return bytes;
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "{\"" << box.text << "\", 0x" << std::hex << box.flags << std::dec << "}";
}

namespace {

// A run whose transfers stall and are retried takes several stall periods and retry waits.
constexpr std::chrono::milliseconds kRunBound = std::chrono::seconds(60);

}  // namespace

UpdateFlowTest::UpdateFlowTest() {
    app::SetUiLanguageIdForTesting(0x0409);
    zem::test::SetEnvironment("ZEM_SERVICE_URL", server_.BaseUrl());
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        zem::test::UnsetEnvironment(name);
    }
    server_.Route("/script/get.php",
                  [this](const zem::test::ReceivedRequest& r) { return ServeFile(r); });
}

UpdateFlowTest::~UpdateFlowTest() {
    platform::SetFileFaultHook(nullptr);
    window_.reset();
    zem::test::UnsetEnvironment("ZEM_SERVICE_URL");
    app::SetUiLanguageIdForTesting(0);
}

void UpdateFlowTest::AnswerLogin(std::string answer) {
    AnswerLogin(zem::test::Reply{.body = std::move(answer)});
}

void UpdateFlowTest::AnswerLogin(zem::test::Reply reply) {
    server_.Route("/script/update.php", std::move(reply));
}

void UpdateFlowTest::AnswerWithList(const std::vector<ServedFile>& files) {
    std::vector<UpdateFileRecord> records;
    for (const auto& file : files) records.push_back(RecordFor(file));
    AnswerWithRecords(records);
    std::lock_guard lock(mutex_);
    contents_.clear();
    for (const auto& file : files) contents_.push_back(file.content);
}

void UpdateFlowTest::AnswerWithRecords(const std::vector<UpdateFileRecord>& records) {
    AnswerLogin(EncodeFileListAnswer(records));
}

void UpdateFlowTest::ServeInstead(int index, zem::test::Reply reply) {
    std::lock_guard lock(mutex_);
    instead_[index] = std::move(reply);
}

void UpdateFlowTest::ServeFirst(int index, std::vector<zem::test::Reply> replies) {
    std::lock_guard lock(mutex_);
    for (auto& reply : replies) first_[index].push_back(std::move(reply));
}

zem::test::Reply UpdateFlowTest::ServeFile(const zem::test::ReceivedRequest& request) {
    const int index = std::stoi(request.Field("f"));
    std::lock_guard lock(mutex_);
    if (auto it = first_.find(index); it != first_.end() && !it->second.empty()) {
        zem::test::Reply reply = std::move(it->second.front());
        it->second.pop_front();
        return reply;
    }
    if (auto it = instead_.find(index); it != instead_.end()) return it->second;
    if (index < 0 || static_cast<std::size_t>(index) >= contents_.size()) return {.body = ""};
    return RangeOf("BF" + contents_[static_cast<std::size_t>(index)], request.Header("Range"));
}

zem::test::Reply RangeOf(const std::string& body, const std::string& range) {
    constexpr std::string_view kUnit = "bytes=";
    if (!range.starts_with(kUnit) || !range.ends_with('-')) return {.body = body};
    const std::size_t start = std::stoull(range.substr(kUnit.size()));
    if (start >= body.size()) {
        return {.status = 416,
                .body = "",
                .headers = {{"Content-Range", "bytes */" + std::to_string(body.size())}}};
    }
    const std::string named = "bytes " + std::to_string(start) + "-" +
                              std::to_string(body.size() - 1) + "/" + std::to_string(body.size());
    return {.status = 206, .body = body.substr(start), .headers = {{"Content-Range", named}}};
}

void UpdateFlowTest::RunSession(const SessionOptions& options) {
    app::MainWindowJobs jobs = program::ProgramJobs();
    // Starting a new client is not what these tests are about.
    jobs.startNewClient = [this](app::MainWindow&, app::HandOver handOver) {
        restarts_.push_back(handOver);
    };
    jobs.endBatchRun = [this, end = jobs.endBatchRun](app::MainWindow& window, int exitCode) {
        restarts_.push_back(app::HandOver::EndBatchRun);
        end(window, exitCode);
    };
    window_.reset();
    server_.ClearRequests();
    restarts_.clear();
    boxesBefore_ = harness_.MessageBoxes().size();
    dialog_ = std::make_unique<app::CPlovikDlg>(jobs);
    dialog_->m_bBatch = options.batch;
    window_.emplace(harness_.Open(*dialog_));
    if (options.logsOnCard) dialog_->m_szModulePath = zem::test::CardProgramPath(card_.Root());
    if (!options.modulePath.empty()) dialog_->m_szModulePath = options.modulePath;
    ASSERT_TRUE(window_->Type(res::IDC_SERIAL, options.serial));
    ASSERT_TRUE(window_->Type(res::IDC_PASSWORD, options.password));
    if (!options.notify) {
        ASSERT_TRUE(window_->Click(res::IDC_NOTIFY));
    }
    ASSERT_TRUE(window_->Click(res::IDC_START_UPDATE));
    if (options.batch) {
        ASSERT_TRUE(harness_.PumpUntil([&] { return window_->Ended(); }, kRunBound));
    } else {
        ASSERT_TRUE(
            harness_.PumpUntil([&] { return window_->Enabled(res::IDC_START_UPDATE); }, kRunBound));
    }
    harness_.PumpPending();
}

std::string UpdateFlowTest::Status() const {
    return dialog_->m_strStatus.str();
}

std::vector<Box> UpdateFlowTest::Boxes() const {
    std::vector<Box> boxes;
    const auto records = harness_.MessageBoxes();
    for (std::size_t i = boxesBefore_; i < records.size(); ++i) {
        boxes.push_back({records[i].text, records[i].flags});
    }
    return boxes;
}

namespace {

// The record a get.php body asks for; the closing notice after every record.
long long RecordOfRequest(const std::string& body) {
    if (body == "f=-1" || !body.starts_with("f=")) return std::numeric_limits<long long>::max();
    return std::atoll(body.c_str() + 2);
}

}  // namespace

std::vector<zem::test::ReceivedRequest> UpdateFlowTest::GetRequestsInListOrder(
    std::optional<int> through) const {
    std::vector<zem::test::ReceivedRequest> gets;
    for (const auto& request : server_.Requests()) {
        if (request.path != "/script/get.php") continue;
        const long long record = RecordOfRequest(request.body);
        if (through && record > *through && request.body != "f=-1") continue;
        gets.push_back(request);
    }
    std::stable_sort(gets.begin(), gets.end(), [](const auto& a, const auto& b) {
        return RecordOfRequest(a.body) < RecordOfRequest(b.body);
    });
    return gets;
}

std::vector<std::string> UpdateFlowTest::GetRequests(std::optional<int> through) const {
    std::vector<std::string> bodies;
    for (const auto& request : GetRequestsInListOrder(through)) bodies.push_back(request.body);
    return bodies;
}

std::vector<std::string> UpdateFlowTest::GetRanges(std::optional<int> through) const {
    std::vector<std::string> ranges;
    for (const auto& request : GetRequestsInListOrder(through)) {
        ranges.push_back(request.Header("Range"));
    }
    return ranges;
}

std::vector<std::string> UpdateFlowTest::RequestPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : server_.Requests()) paths.push_back(request.path);
    return paths;
}

}  // namespace zem::update::test
