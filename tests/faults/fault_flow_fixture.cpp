#include "tests/faults/fault_flow_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "net/http_session.h"
#include "platform/files.h"

namespace zem::update::test {
namespace {

const std::string kLogsFolder = "logs/";

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    zem::test::PatternBytes(0, bytes.data(), bytes.size());
    return bytes;
}

std::string NameOfLog(const std::string& relative) {
    return relative.substr(relative.find_last_of('/') + 1);
}

}  // namespace

CardFiles ReadCard(const std::filesystem::path& root) {
    CardFiles files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().lexically_relative(root).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string Downloaded(const std::string& name, std::size_t bytes) {
    return "Downloading file: " + name + "\r\n  * " + std::to_string(bytes) + " bytes: OK\r\n\r\n";
}

FaultFlowTest::FaultFlowTest() {
    files_ = {
        {"readme.txt", "hello card"},
        {"Data\\vehicles\\models.csv", "id,make\n1,A\n2,B\n"},
        // Big enough to reach the card in many writes.
        {"Data\\big.bin", Pattern(1 << 20)},
        {"Support\\lang\\en.txt", "english texts 1.2", 1, "1.2.0"},
        {"Reports\\table.css", "td { color: red }"},
    };
    for (const auto& [path, bytes] : OldCard()) card_.Write(path, bytes);
    oldLogs_ = {{"logs/scan-001.log", "engine: P0301 misfire\n"},
                {"logs/2024-05/scan-002.log", "battery 12.4 V\n"}};
    for (const auto& [path, bytes] : oldLogs_) card_.Write(path, bytes);
    AnswerWithList(files_);
    server_.Route("/script/logsetdir.php", zem::test::Reply{.body = "OK"});
    server_.Route("/script/logupload.php",
                  [this](const zem::test::ReceivedRequest& r) { return StoreLog(r); });
}

void FaultFlowTest::FailLogUpload(const std::string& name, zem::test::Reply reply) {
    std::lock_guard lock(logMutex_);
    logFaults_[name] = std::move(reply);
}

zem::test::Reply FaultFlowTest::StoreLog(const zem::test::ReceivedRequest& request) {
    std::string name, content;
    for (const auto& part : request.parts) {
        if (part.name == "name") name = part.content;
        if (part.name == "file") content = part.content;
    }
    // A request cut short on its way in carries no whole form: nothing is stored.
    if (name.empty()) return {.status = 400, .body = "Error: no file"};
    std::lock_guard lock(logMutex_);
    if (auto fault = logFaults_.find(name); fault != logFaults_.end()) return fault->second;
    stored_[name] = content;
    return {.body = "OK"};
}

CardFiles FaultFlowTest::OldCard() const {
    const ServedFile oldLanguage{"Support\\lang\\en.txt", "english texts 1.1", 1, "1.1.0"};
    return {
        {"readme.txt", File(kReadme).content},
        {"Data/vehicles/models.csv", "id,make\n"},
        {"Support/lang/en.txt", oldLanguage.content},
        {"Reports/table.css", "td { color: gray }"},
        {"AppData/KZD/Reports/table.css", "td { color: gray }"},
        {"ver.dat", VerDatBytes({RecordFor(oldLanguage)})},
    };
}

CardFiles FaultFlowTest::CardAfterFailureAt(int failedAt) const {
    CardFiles card = OldCard();
    for (int i = 0; i < failedAt; ++i) {
        std::string path = File(i).name;
        std::replace(path.begin(), path.end(), '\\', '/');
        card[path] = File(i).content;
    }
    return card;
}

CardFiles FaultFlowTest::UpToDateCard() const {
    CardFiles card = CardAfterFailureAt(kFileCount);
    card["AppData/KZD/Reports/table.css"] = File(kStylesheet).content;
    std::vector<UpdateFileRecord> records;
    for (const auto& file : files_) records.push_back(RecordFor(file));
    card["ver.dat"] = VerDatBytes(records);
    return card;
}

void FaultFlowTest::ExpectCard(const CardFiles& expected) const {
    CardFiles card = ReadCard(card_.Root());
    CardFiles logs;
    for (auto it = card.begin(); it != card.end();) {
        if (it->first.starts_with(kLogsFolder)) {
            logs.insert(*it);
            it = card.erase(it);
        } else {
            ++it;
        }
    }
    // Compared by name first, so that a stray or missing file shows by its name.
    std::vector<std::string> names, expectedNames;
    for (const auto& entry : card) names.push_back(entry.first);
    for (const auto& entry : expected) expectedNames.push_back(entry.first);
    EXPECT_EQ(names, expectedNames);
    for (const auto& [path, bytes] : expected) {
        auto found = card.find(path);
        if (found == card.end()) continue;
        EXPECT_TRUE(found->second == bytes)
            << path << ": " << found->second.size() << " bytes, expected " << bytes.size();
    }
    const auto stored = StoredLogs();
    for (const auto& [path, bytes] : oldLogs_) {
        auto onCard = logs.find(path);
        if (onCard != logs.end()) {
            EXPECT_EQ(onCard->second, bytes) << path;
            logs.erase(onCard);
            continue;
        }
        auto atService = stored.find(NameOfLog(path));
        ASSERT_TRUE(atService != stored.end()) << path << " left the card unstored";
        EXPECT_EQ(atService->second, bytes) << path;
    }
    EXPECT_TRUE(logs.empty()) << logs.begin()->first;
}

std::vector<std::string> FaultFlowTest::LogsOnCard() const {
    std::vector<std::string> names;
    for (const auto& entry : ReadCard(card_.Root())) {
        if (entry.first.starts_with(kLogsFolder)) names.push_back(NameOfLog(entry.first));
    }
    return names;
}

std::map<std::string, std::string> FaultFlowTest::StoredLogs() const {
    std::lock_guard lock(logMutex_);
    return stored_;
}

void FaultFlowTest::ExpectNextRunRecovers(const Box& outcome) {
    platform::SetFileFaultHook(nullptr);
    settings_.sessions.limits = {};
    {
        std::lock_guard lock(logMutex_);
        logFaults_.clear();
    }
    {
        std::lock_guard lock(mutex_);
        instead_.clear();
    }
    AnswerWithList(files_);
    RunSession({.logsOnCard = true});
    EXPECT_EQ(Boxes(), std::vector<Box>{outcome});
    ExpectCard(UpToDateCard());
    EXPECT_TRUE(LogsOnCard().empty());
    EXPECT_FALSE(card_.Exists("logs"));
    std::map<std::string, std::string> logs;
    for (const auto& [path, bytes] : oldLogs_) logs[NameOfLog(path)] = bytes;
    EXPECT_EQ(StoredLogs(), logs);
}

}  // namespace zem::update::test
