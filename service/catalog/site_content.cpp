#include "service/catalog/site_content.h"

#include "service/catalog/png_writer.h"

namespace zem::service {

namespace {

constexpr std::string_view kEnglishPage = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="description" content="QV user-reg privacy policy">
<title>Privacy policy for user registration</title>
</head>
<body>
<p><img src="qv-logo/qv-logo_QV_0.6.png" alt="QV" width="64" height="32"></p>
<h1>Privacy policy for user registration</h1>
<p>When you register your scan tool we keep the details you enter: your name, company,
distributor, postal address, phone and fax numbers and e-mail address, together with the
tool's serial number and the time of registration.</p>
<p>We use them to confirm your registration by e-mail, to support you with your tool and,
if you asked for it, to tell you about software updates. We do not sell them or pass them
on, except to your distributor for support or where the law requires it.</p>
<p>You may ask us at any time to see, correct or delete your details. Deleting them ends
the software updates for the tool until it is registered again.</p>
</body>
</html>
)html";

constexpr std::string_view kJapanesePage = R"html(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="description" content="QV user-reg privacy policy">
<title>ユーザー登録の個人情報保護方針</title>
</head>
<body>
<p><img src="qv-logo/qv-logo_QV_0.6.png" alt="QV" width="64" height="32"></p>
<h1>ユーザー登録の個人情報保護方針</h1>
<p>スキャンツールの登録時にご入力いただいたお名前、会社名、販売店、住所、電話番号、
FAX番号、メールアドレスを、ツールのシリアル番号および登録日時とともに保管します。</p>
<p>これらの情報は、登録確認のメール送信、製品サポート、およびご希望の場合のソフトウェア
更新のお知らせにのみ使用します。法令に基づく場合とサポートのために販売店へ伝える場合を
除き、第三者に提供することはありません。</p>
<p>ご自身の情報の開示、訂正、削除はいつでもご依頼いただけます。削除された場合、
再登録されるまでそのツールのソフトウェア更新は行われません。</p>
</body>
</html>
)html";

// 5 x 7 glyphs of our own, '#' for ink.
constexpr const char* kGlyphQ[7] = {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"};
constexpr const char* kGlyphV[7] = {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."};

void DrawGlyph(RgbImage& image, const char* const* glyph, std::uint32_t left, std::uint32_t top,
               std::uint32_t scale) {
    for (std::uint32_t row = 0; row < 7; ++row) {
        for (std::uint32_t col = 0; col < 5; ++col) {
            if (glyph[row][col] != '#') continue;
            for (std::uint32_t dy = 0; dy < scale; ++dy) {
                for (std::uint32_t dx = 0; dx < scale; ++dx) {
                    std::size_t x = left + col * scale + dx;
                    std::size_t y = top + row * scale + dy;
                    std::uint8_t* pixel = &image.pixels[(y * image.width + x) * 3];
                    pixel[0] = 0xFF;
                    pixel[1] = 0xC8;
                    pixel[2] = 0x2E;
                }
            }
        }
    }
}

std::string DrawLogo() {
    RgbImage image;
    image.width = 64;
    image.height = 32;
    image.pixels.resize(image.width * image.height * 3);
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = 0x12;
        image.pixels[i + 1] = 0x3A;
        image.pixels[i + 2] = 0x6B;
    }
    DrawGlyph(image, kGlyphQ, 12, 5, 3);
    DrawGlyph(image, kGlyphV, 37, 5, 3);
    return EncodePng(image);
}

}  // namespace

std::string_view BuiltInPolicyPage(PolicyLanguage language) {
    return language == PolicyLanguage::Japanese ? kJapanesePage : kEnglishPage;
}

const std::string& BuiltInLogoPng() {
    static const std::string logo = DrawLogo();
    return logo;
}

}  // namespace zem::service
