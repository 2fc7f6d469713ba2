// Registration: hex fields into the store, tied to the session's serial; the account then
// waits for confirmation. Malformed forms change nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "tests/service/service_fixture.h"

namespace zem::test {
namespace {

std::string Hex(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : text) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex + "00";
}

using Form = std::map<std::string, std::string>;

Form CompleteForm() {
    return {{"name", Hex("\xe5\xb1\xb1\xe7\x94\xb0 Taro")},  // 山田 Taro
            {"company", Hex("ACME Garage")},
            {"distributor", Hex("Parts & Co")},
            {"zip", "00"},
            {"address1", Hex("1-2-3 Example St")},
            {"address2", Hex("Springfield")},
            {"phone", Hex("+81 3 1234 5678")},
            {"fax", Hex(" ")},
            {"email", Hex("taro@example.test")}};
}

std::string Body(const Form& form, const std::string& tail = "&lang=en") {
    static const char* order[] = {"name",     "company", "distributor", "zip",  "address1",
                                  "address2", "phone",   "fax",         "email"};
    std::string body;
    for (const char* key : order) {
        auto it = form.find(key);
        if (it == form.end()) continue;
        if (!body.empty()) body += "&";
        body += std::string(key) + "=" + it->second;
    }
    return body + tail;
}

class RegistrationTest : public ServiceTest {
  protected:
    void SetUp() override {
        AddCardFile("x.txt", "x");
        AddAccount("SN2", "good2", false);
        StartService();
    }

    // Rows of the registrations table, read straight from the database file.
    std::vector<std::map<std::string, std::string>> StoredRegistrations() {
        std::vector<std::map<std::string, std::string>> rows;
        sqlite3* db = nullptr;
        std::string file = (Data() / "accounts.sqlite").string();
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM registrations ORDER BY id", -1, &select, nullptr);
        while (select && sqlite3_step(select) == SQLITE_ROW) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < sqlite3_column_count(select); ++i) {
                const unsigned char* text = sqlite3_column_text(select, i);
                row[sqlite3_column_name(select, i)] =
                    text ? reinterpret_cast<const char*>(text) : "";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(RegistrationTest, RegisterThenConfirmReachesTheFileList) {
    auto tool = NewClient();
    ASSERT_EQ('U', Login(*tool, "SN2", "good2").body[0]);
    HttpReply done = tool->Post("/script/register.php", Body(CompleteForm()));
    EXPECT_EQ(" Done", done.body);

    auto rows = StoredRegistrations();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("SN2", rows[0]["serial"]);
    EXPECT_EQ("\xe5\xb1\xb1\xe7\x94\xb0 Taro", rows[0]["name"]);
    EXPECT_EQ("Parts & Co", rows[0]["distributor"]);
    EXPECT_EQ("", rows[0]["zip"]);
    EXPECT_EQ(" ", rows[0]["fax"]);
    EXPECT_EQ("taro@example.test", rows[0]["email"]);
    EXPECT_EQ("en", rows[0]["lang"]);
    EXPECT_EQ(20u, rows[0]["received"].size());  // 2024-05-01T12:00:00Z

    // Awaiting confirmation: 'P', and the tool may send its details again (Japanese: no lang).
    auto again = NewClient();
    ASSERT_EQ('P', Login(*again, "SN2", "good2").body[0]);
    EXPECT_EQ(" Done", again->Post("/script/register.php", Body(CompleteForm(), "")).body);
    EXPECT_EQ("jp", StoredRegistrations().at(1)["lang"]);

    ProcessResult confirm = RunService({"account", "confirm", "--data", Data().string(), "SN2"});
    EXPECT_EQ(0, confirm.exitCode) << confirm.err;
    EXPECT_EQ('L', Login(*again, "SN2", "good2").body[0]);
}

// A proxy sends a registration again when its first answer was lost: the same form for an
// account that awaits confirmation is stored once; any other form is a new registration.
TEST_F(RegistrationTest, TheSameRegistrationSentAgainIsStoredOnce) {
    auto tool = NewClient();
    ASSERT_EQ('U', Login(*tool, "SN2", "good2").body[0]);
    Form other = CompleteForm();
    other["phone"] = Hex("+81 3 8765 4321");
    const struct {
        std::string body;
        std::size_t rows;
    } steps[] = {
        {Body(CompleteForm()), 1},
        {Body(CompleteForm()), 1},
        {Body(other), 2},
        {Body(other), 2},
        {Body(CompleteForm()), 3},  // not the newest any more: a registration of its own
        {Body(CompleteForm(), "&lang=jp"), 4},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(" Done", tool->Post("/script/register.php", step.body).body);
        EXPECT_EQ(step.rows, StoredRegistrations().size()) << step.body;
    }
    EXPECT_EQ("+81 3 8765 4321", StoredRegistrations().at(1)["phone"]);
}

TEST_F(RegistrationTest, MalformedFormsChangeNothing) {
    auto with = [](const char* key, const std::string& value) {
        Form form = CompleteForm();
        form[key] = value;
        return Body(form);
    };
    Form missingFax = CompleteForm();
    missingFax.erase("fax");
    const std::pair<const char*, std::string> cases[] = {
        {"missing field", Body(missingFax)},
        {"no final zero byte", with("name", "54617261")},
        {"odd hex", with("name", "5461726")},
        {"not hex", with("company", "ZZ00")},
        {"zero byte inside", with("email",
                                  "610062"
                                  "00")},
        {"not UTF-8", with("name", "C0AF00")},
        {"required but empty", with("address2", "00")},
        {"too long", with("name", Hex(std::string(200, 'x')))},
        {"bad language", Body(CompleteForm(), "&lang=EN;drop")},
        {"not a form", "name=%zz"},
    };
    auto tool = NewClient();
    ASSERT_EQ('U', Login(*tool, "SN2", "good2").body[0]);
    for (const auto& [what, body] : cases) {
        HttpReply reply = tool->Post("/script/register.php", body);
        EXPECT_NE(" Done", reply.body) << what;
        EXPECT_EQ(400, reply.status) << what;
    }
    // Without the session of a login nothing ties the form to a serial.
    auto stranger = NewClient();
    HttpReply orphan = stranger->Post("/script/register.php", Body(CompleteForm()));
    EXPECT_EQ(403, orphan.status);
    EXPECT_NE(" Done", orphan.body);

    EXPECT_TRUE(StoredRegistrations().empty());
    EXPECT_EQ('U', Login(*tool, "SN2", "good2").body[0]);
}

TEST_F(RegistrationTest, OversizedBodiesAreRefused) {
    auto tool = NewClient();
    ASSERT_EQ('U', Login(*tool, "SN2", "good2").body[0]);
    std::string padded = Body(CompleteForm()) + "&pad=" + std::string(70 * 1024, 'A');
    EXPECT_EQ(413, tool->Post("/script/register.php", padded).status);
    // Without a length announced, the bound holds while the body is read.
    EXPECT_EQ(413, tool->PostChunked("/script/register.php", padded).status);
    EXPECT_TRUE(StoredRegistrations().empty());
    // A body just under the bound still goes through.
    std::string fits = Body(CompleteForm()) + "&pad=" + std::string(60 * 1024, 'A');
    EXPECT_EQ(" Done", tool->Post("/script/register.php", fits).body);
}

}  // namespace
}  // namespace zem::test
