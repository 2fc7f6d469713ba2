#include "account/registration_form.h"

#include <gtest/gtest.h>

#include "platform/language_id.h"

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

TEST(RegistrationBodyTest, AsciiFieldsGoAsHexWithTheirZeroByteInServiceOrder) {
    EXPECT_EQ(RegistrationBody(AsciiForm(), platform::kLangEnglishUs),
              "name=61626300&company=436F00&distributor=4400&zip=31323300&address1=413100"
              "&address2=413200&phone=3100&fax=3200&email=61406200&lang=en");
}

TEST(RegistrationBodyTest, JapaneseTextGoesAsItsUtf8BytesAndWithoutLang) {
    RegistrationForm form = AsciiForm();
    form.name = "山田";            // E5 B1 B1, E7 94 B0
    form.address1 = "東京都 1-2";  // three bytes per kanji, then ASCII
    std::string body = RegistrationBody(form, platform::kLangJapanese);
    EXPECT_EQ(body,
              "name=E5B1B1E794B000&company=436F00&distributor=4400&zip=31323300"
              "&address1=E69DB1E4BAACE983BD20312D3200&address2=413200&phone=3100&fax=3200"
              "&email=61406200");
}

TEST(RegistrationBodyTest, EmptyPostalCodeIsSentAsTheZeroByteAlone) {
    RegistrationForm form = AsciiForm();
    form.postalCode.clear();
    EXPECT_NE(RegistrationBody(form, platform::kLangEnglishUs).find("&zip=00&address1="),
              std::string::npos);
}

TEST(RegistrationBodyTest, LangEnFollowsEveryLanguageButJapanese) {
    struct Case {
        std::uint16_t language;
        bool withLang;
    };
    for (Case c : {Case{0x0411, false}, Case{0x0409, true}, Case{0x0804, true}, Case{0x0412, true},
                   Case{0x0000, true}}) {
        std::string body = RegistrationBody(AsciiForm(), c.language);
        EXPECT_EQ(body.ends_with("&email=61406200&lang=en"), c.withLang) << c.language;
        EXPECT_EQ(body.ends_with("&email=61406200"), !c.withLang) << c.language;
    }
}

TEST(RegistrationFormTest, EveryFieldButThePostalCodeIsRequiredAndBlanksCount) {
    for (const RegistrationField& field : RegistrationFields()) {
        RegistrationForm form = AsciiForm();
        (form.*field.text).clear();
        EXPECT_EQ(HasEmptyRequiredField(form), field.formKey != std::string("zip"))
            << field.formKey;
        form.*field.text = " ";
        EXPECT_FALSE(HasEmptyRequiredField(form)) << field.formKey;
    }
    EXPECT_TRUE(HasEmptyRequiredField(RegistrationForm{}));
}

TEST(RegistrationOutcomeTest, OnlyExactlySpaceDoneIsSuccess) {
    struct Case {
        int transferResult;
        std::string_view reply;
        RegistrationOutcome outcome;
    };
    const Case cases[] = {
        {0, " Done", kRegistrationDone},           {0, " Done\r\n", kRegistrationWrongLength},
        {0, "Done", kRegistrationWrongLength},     {0, "", kRegistrationWrongLength},
        {0, "xDone", kRegistrationWrongAnswer},    {0, " done", kRegistrationWrongAnswer},
        {7, " Done", kRegistrationTransferFailed},  // a failed transfer whatever arrived
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegistrationOutcomeFor(c.transferResult, c.reply), c.outcome)
            << "'" << c.reply << "' result " << c.transferResult;
    }
}

}  // namespace
}  // namespace zem::account
