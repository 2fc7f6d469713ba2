// The manual answer and PDF, and the privacy-policy pages with their logo.
#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

uint32_t BigEndian(const std::string& bytes, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint8_t>(bytes[at + 3]);
}

// Walks the chunks of a PNG, checking every CRC, and inflates its image data.
::testing::AssertionResult IsValidRgbPng(const std::string& png) {
    if (png.rfind("\x89PNG\r\n\x1a\n", 0) != 0) return ::testing::AssertionFailure() << "signature";
    uint32_t width = 0, height = 0;
    std::string packed;
    bool ended = false;
    for (size_t at = 8; at + 12 <= png.size() && !ended;) {
        uint32_t length = BigEndian(png, at);
        if (at + 12 + length > png.size()) return ::testing::AssertionFailure() << "truncated";
        std::string type = png.substr(at + 4, 4);
        std::string data = png.substr(at + 8, length);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != BigEndian(png, at + 8 + length)) return ::testing::AssertionFailure() << type;
        if (type == "IHDR") width = BigEndian(data, 0), height = BigEndian(data, 4);
        if (type == "IDAT") packed += data;
        ended = type == "IEND";
        at += 12 + length;
    }
    uLongf size = (width * 3 + 1) * height;
    std::string raw(size + 1, '\0');
    uLongf got = raw.size();
    if (!ended || width == 0 ||
        uncompress(reinterpret_cast<Bytef*>(raw.data()), &got,
                   reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
        got != size) {
        return ::testing::AssertionFailure() << "image data";
    }
    return ::testing::AssertionSuccess();
}

class SiteTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("x.txt", "x");
        AddAccount("SN1", "good1", true);
    }
};

TEST_F(SiteTest, ManualIsNamedAndServed) {
    std::string pdf = ReadFile(std::string(ZEM_SAMPLE_CATALOG) + "/manual/zem_manual.pdf");
    ASSERT_EQ(0u, pdf.rfind("%PDF-1.", 0));
    WriteFile(Catalog() / "manual" / "zem_manual.pdf", pdf);
    StartService();
    auto tool = NewClient();

    HttpReply answer = tool->Post("/script/manual.php", "serial=SN1&pwd=good1");
    EXPECT_EQ("PDF AT: " + Service().BaseUrl() + "/manual/zem_manual.pdf", answer.body);
    HttpReply file = tool->Get("/manual/zem_manual.pdf");
    EXPECT_EQ(200, file.status);
    EXPECT_EQ(pdf, file.body);
    EXPECT_TRUE(file.HasHeaderStartingWith("Content-Type: application/pdf"));

    for (const char* body : {"serial=SN1&pwd=bad", "serial=SN1", "serial=nobody&pwd=good1"}) {
        HttpReply refused = tool->Post("/script/manual.php", body);
        EXPECT_NE(0u, refused.body.rfind("PDF AT: ", 0)) << body;
        EXPECT_GE(refused.status, 400) << body;
    }
    EXPECT_EQ(404, tool->Get("/manual/other.pdf").status);
    EXPECT_EQ(404, tool->Get("/manual/..%2Fcatalog.tsv").status);
}

TEST_F(SiteTest, NoManualIsNoUrl) {
    StartService();
    HttpReply answer = NewClient()->Post("/script/manual.php", "serial=SN1&pwd=good1");
    EXPECT_EQ(404, answer.status);
    EXPECT_NE(0u, answer.body.rfind("PDF AT: ", 0));
}

TEST_F(SiteTest, PolicyPagesCarryTheMarkerAndTheLogo) {
    StartService();
    auto browser = NewClient();
    for (const char* language : {"en", "jp"}) {
        std::string base = std::string("/priv-policy/usr-reg/") + language + "/";
        HttpReply page = browser->Get(base);
        EXPECT_EQ(200, page.status) << language;
        EXPECT_NE(std::string::npos, page.body.find("content=\"QV user-reg privacy policy\""));
        EXPECT_NE(std::string::npos, page.body.find("src=\"qv-logo/qv-logo_QV_0.6.png\""));
        HttpReply logo = browser->Get(base + "qv-logo/qv-logo_QV_0.6.png");
        EXPECT_EQ(200, logo.status) << language;
        EXPECT_TRUE(IsValidRgbPng(logo.body)) << language;
    }
    EXPECT_NE(std::string::npos, browser->Get("/priv-policy/usr-reg/jp/").body.find("lang=\"ja\""));
    EXPECT_EQ(404, browser->Get("/priv-policy/usr-reg/fr/").status);
}

TEST_F(SiteTest, CatalogSiteFolderReplacesThePages) {
    WriteFile(Catalog() / "site" / "en" / "index.html",
              "<meta name=\"x\" content=\"QV user-reg privacy policy\">vendor's own words");
    WriteFile(Catalog() / "site" / "qv-logo_QV_0.6.png", "vendor logo");
    StartService();
    auto browser = NewClient();
    EXPECT_NE(std::string::npos,
              browser->Get("/priv-policy/usr-reg/en/").body.find("vendor's own"));
    EXPECT_EQ("vendor logo",
              browser->Get("/priv-policy/usr-reg/en/qv-logo/qv-logo_QV_0.6.png").body);
    // The Japanese page was not replaced.
    EXPECT_NE(std::string::npos, browser->Get("/priv-policy/usr-reg/jp/").body.find("lang=\"ja\""));
}

TEST_F(SiteTest, PageWithoutTheMarkerIsReported) {
    WriteFile(Catalog() / "site" / "jp" / "index.html", "<html>no marker</html>");
    StartService();
    EXPECT_NE(std::string::npos, ReadFile(LogFile()).find("will refuse it"));
}

}  // namespace
}  // namespace zem::test
