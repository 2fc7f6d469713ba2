#include "account/registration_request.h"

#include <gtest/gtest.h>

#include "net/http_session.h"
#include "platform/language_id.h"
#include "tests/account/account_fixture.h"

namespace zem::account {
namespace {

RegistrationForm AsciiForm() {
    return {.name = "abc",
            .company = "Co",
            .dealer = "D",
            .postalCode = "123",
            .address1 = "A1",
            .address2 = "A2",
            .phone = "1",
            .fax = "2",
            .email = "a@b"};
}

class RegistrationRequestTest : public test::AccountTest {
  protected:
    RegistrationRequestTest() {
        server_.Route("/script/register.php", test::Reply{.body = " Done"});
    }

    // The body that reached the service.
    std::string Send(const RegistrationForm& form, std::uint16_t language) {
        server_.ClearRequests();
        net::HttpSession session(sessions_);
        EXPECT_EQ(SendRegistration(session, form, language), kRegistrationDone);
        EXPECT_EQ(server_.RequestCount(), 1u);
        EXPECT_EQ(server_.LastRequest().method, "POST");
        EXPECT_EQ(server_.LastRequest().path, "/script/register.php");
        return server_.LastRequest().body;
    }
};

TEST_F(RegistrationRequestTest, AsciiFieldsGoAsHexWithTheirZeroByteInServiceOrder) {
    EXPECT_EQ(Send(AsciiForm(), platform::kLangEnglishUs),
              "name=61626300&company=436F00&distributor=4400&zip=31323300&address1=413100"
              "&address2=413200&phone=3100&fax=3200&email=61406200&lang=en");
}

TEST_F(RegistrationRequestTest, JapaneseTextGoesAsItsUtf8BytesAndWithoutLang) {
    RegistrationForm form = AsciiForm();
    form.name = "山田";            // E5 B1 B1, E7 94 B0
    form.address1 = "東京都 1-2";  // three bytes per kanji, then ASCII
    EXPECT_EQ(Send(form, platform::kLangJapanese),
              "name=E5B1B1E794B000&company=436F00&distributor=4400&zip=31323300"
              "&address1=E69DB1E4BAACE983BD20312D3200&address2=413200&phone=3100&fax=3200"
              "&email=61406200");
}

TEST_F(RegistrationRequestTest, EmptyPostalCodeIsSentAsTheZeroByteAlone) {
    RegistrationForm form = AsciiForm();
    form.postalCode.clear();
    EXPECT_NE(Send(form, platform::kLangEnglishUs).find("&zip=00&address1="), std::string::npos);
}

TEST_F(RegistrationRequestTest, LangEnFollowsEveryLanguageButJapanese) {
    struct Case {
        std::uint16_t language;
        bool withLang;
    };
    for (Case c : {Case{0x0411, false}, Case{0x0409, true}, Case{0x0804, true}, Case{0x0412, true},
                   Case{0x0000, true}}) {
        std::string body = Send(AsciiForm(), c.language);
        EXPECT_EQ(body.ends_with("&email=61406200&lang=en"), c.withLang) << c.language;
        EXPECT_EQ(body.ends_with("&email=61406200"), !c.withLang) << c.language;
    }
}

TEST_F(RegistrationRequestTest, EarlierParametersOfTheBorrowedSessionAreDropped) {
    net::HttpSession session(sessions_);
    session.AddParam("serial=S1&pwd=P1&clientversion=340");
    SendRegistration(session, AsciiForm(), platform::kLangEnglishUs);
    EXPECT_TRUE(server_.LastRequest().body.starts_with("name=61626300&"));
}

TEST_F(RegistrationRequestTest, OnlyExactlySpaceDoneIsSuccess) {
    struct Case {
        test::Reply reply;
        RegistrationOutcome outcome;
    };
    const Case cases[] = {
        {{.body = " Done"}, kRegistrationDone},
        {{.body = " Done\r\n"}, kRegistrationWrongLength},
        {{.body = "Done"}, kRegistrationWrongLength},
        {{.status = 204}, kRegistrationWrongLength},
        {{.body = "xDone"}, kRegistrationWrongAnswer},
        {{.body = " done"}, kRegistrationWrongAnswer},
        {{.status = 500, .body = "Error"}, kRegistrationWrongAnswer},  // status is not judged
        {{.body = " Done", .cutAfter = 2}, kRegistrationTransferFailed},
    };
    for (const Case& c : cases) {
        server_.Route("/script/register.php", c.reply);
        net::HttpSession session(sessions_);
        EXPECT_EQ(SendRegistration(session, AsciiForm(), platform::kLangEnglishUs), c.outcome)
            << "'" << c.reply.body << "' status " << c.reply.status;
    }
}

TEST_F(RegistrationRequestTest, EveryFieldButThePostalCodeIsRequiredAndBlanksCount) {
    for (const RegistrationField& field : RegistrationFields()) {
        RegistrationForm form = AsciiForm();
        (form.*field.text).clear();
        EXPECT_EQ(HasEmptyRequiredField(form), field.formKey != std::string("zip"))
            << field.formKey;
        form.*field.text = " ";
        EXPECT_FALSE(HasEmptyRequiredField(form)) << field.formKey;
    }
}

}  // namespace
}  // namespace zem::account
