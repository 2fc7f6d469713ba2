// Log uploads land below DATA/logs/SERIAL only, complete, and never over an earlier file;
// every refusal leaves the data folder as it was.
#include <gtest/gtest.h>

#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

std::vector<FormPart> Upload(const std::string& fileName, const std::string& contents) {
    return {{"file", contents, fileName.empty() ? "log" : fileName}, {"name", fileName, ""}};
}

class LogUploadTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("x.txt", "x");
        AddAccount("SN1", "good1", true);
        StartService();
        tool_ = NewClient();
        ASSERT_EQ('L', Login(*tool_, "SN1", "good1").body[0]);
    }

    fs::path Logs() const { return Data() / "logs" / "SN1"; }

    // Every entry below DATA/logs, relative to it.
    std::vector<std::string> LogTree() const {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(Data() / "logs")) {
            entries.push_back(entry.path().lexically_relative(Data() / "logs").string());
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    std::unique_ptr<HttpClient> tool_;
};

TEST_F(LogUploadTest, FilesAreStoredWhereTheToolAnnouncedThem) {
    std::string binary(3u << 20, '\0');  // several blocks, and curl asks to continue first
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i % 251);

    EXPECT_EQ(200, tool_->PostMultipart("/script/logupload.php", Upload("top.log", "top")).status);
    EXPECT_EQ(200, tool_->Post("/script/logsetdir.php", "dir=A/B").status);
    EXPECT_EQ(200, tool_->PostMultipart("/script/logupload.php", Upload("run.bin", binary)).status);
    // The same name again: the earlier upload is kept, the new one goes beside it.
    EXPECT_EQ(200, tool_->PostMultipart("/script/logupload.php", Upload("run.bin", "v2")).status);

    EXPECT_EQ("top", ReadFile(Logs() / "top.log"));
    EXPECT_EQ(binary, ReadFile(Logs() / "A" / "B" / "run.bin"));
    EXPECT_EQ("v2", ReadFile(Logs() / "A" / "B" / "run.bin.1"));
    EXPECT_TRUE(fs::is_empty(Data() / "logs" / ".incoming"));
}

// A proxy sends an upload again when its first answer was lost: the same bytes as the newest
// file of the name are stored once; other bytes go beside it as before.
TEST_F(LogUploadTest, TheSameUploadSentAgainIsStoredOnce) {
    const struct {
        const char* contents;
        std::vector<std::string> files;
    } steps[] = {
        {"first", {"scan.log"}},
        {"first", {"scan.log"}},
        {"second", {"scan.log", "scan.log.1"}},
        {"second", {"scan.log", "scan.log.1"}},
        {"first", {"scan.log", "scan.log.1", "scan.log.2"}},  // the newest differs
        {"firsT", {"scan.log", "scan.log.1", "scan.log.2", "scan.log.3"}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(200,
                  tool_->PostMultipart("/script/logupload.php", Upload("scan.log", step.contents))
                      .status);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Logs())) {
            files.push_back(entry.path().filename().string());
        }
        std::sort(files.begin(), files.end());
        EXPECT_EQ(step.files, files) << step.contents;
    }
    EXPECT_EQ("second", ReadFile(Logs() / "scan.log.1"));
    EXPECT_EQ("firsT", ReadFile(Logs() / "scan.log.3"));
    EXPECT_TRUE(fs::is_empty(Data() / "logs" / ".incoming"));
}

TEST_F(LogUploadTest, PathsLeavingTheSerialsFolderAreRefused) {
    for (const char* dir : {"..", "../SN2", "%2Fetc", "A%5C..%5C..", "C:/x", "A//B", "A/"}) {
        HttpReply announce = tool_->Post("/script/logsetdir.php", std::string("dir=") + dir);
        EXPECT_EQ(400, announce.status) << dir;
        // The files that follow a refused folder are refused too, not stored elsewhere.
        HttpReply upload = tool_->PostMultipart("/script/logupload.php", Upload("a.log", "a"));
        EXPECT_EQ(400, upload.status) << dir;
    }
    ASSERT_EQ(200, tool_->Post("/script/logsetdir.php", "dir=").status);
    for (const char* name : {"..", ".", "a/b", "..\\..\\x", "", "c:boot"}) {
        HttpReply upload = tool_->PostMultipart("/script/logupload.php", Upload(name, "a"));
        EXPECT_EQ(400, upload.status) << name;
    }
    const std::vector<FormPart> incomplete[] = {
        {{"file", "a", "a.log"}},
        {{"name", "a.log", ""}},
        {{"file", "a", "a.log"}, {"file", "b", "b.log"}, {"name", "a.log", ""}},
    };
    for (const auto& parts : incomplete) {
        EXPECT_EQ(400, tool_->PostMultipart("/script/logupload.php", parts).status);
    }
    EXPECT_EQ(400, tool_->Post("/script/logupload.php", "file=a&name=a.log").status);

    auto stranger = NewClient();
    EXPECT_EQ(403, stranger->Post("/script/logsetdir.php", "dir=A").status);
    EXPECT_EQ(403, stranger->PostMultipart("/script/logupload.php", Upload("a.log", "a")).status);

    EXPECT_EQ(std::vector<std::string>{".incoming"}, LogTree());
}

TEST_F(LogUploadTest, UploadsOver64MiBAreRefused) {
    std::string huge((64u << 20) + 1, 'x');
    EXPECT_EQ(413, tool_->PostMultipart("/script/logupload.php", Upload("huge.log", huge)).status);

    // Sent without a length, the bound is kept while the parts are read.
    std::string body =
        "--sep\r\nContent-Disposition: form-data; name=\"file\"; filename=\"h\"\r\n"
        "\r\n" +
        huge +
        "\r\n--sep\r\nContent-Disposition: form-data; "
        "name=\"name\"\r\n\r\nh\r\n--sep--\r\n";
    auto other = NewClient();
    ASSERT_EQ('L', Login(*other, "SN1", "good1").body[0]);
    HttpReply chunked =
        other->PostChunked("/script/logupload.php", body, "multipart/form-data; boundary=sep");
    EXPECT_EQ(413, chunked.status);

    EXPECT_EQ(std::vector<std::string>{".incoming"}, LogTree());
}

}  // namespace
}  // namespace zem::test
