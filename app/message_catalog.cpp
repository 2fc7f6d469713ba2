#include "app/message_catalog.h"

#include <atomic>

#include "platform/dialog.h"
#include "platform/language_id.h"
#include "platform/system.h"

namespace zem::app {
namespace {

// Both tables hold the same ids in the same order; a few Japanese rows keep the English text.
// clang-format off
constexpr MessageEntry kEnglish[] = {
    {1, "%s software update ( v %s )"},
    {2, "E&xit"},
    {3, "&Start update"},
    {4, "S&tatus"},
    {5, "Se&rial number"},
    {6, "&Password"},
    {7, "Receive update &news"},
    {8, "&Change user info"},
    {9, "&Download user manual"},
    {11, "User registration"},
    {12, "&OK"},
    {13, "Cance&l"},
    {14, "&Name"},
    {15, "Compan&y"},
    {16, "P.&C."},
    {17, "&Address"},
    {18, "P&hone"},
    {19, "Fa&x"},
    {20, "&Email"},
    {21, "&Distributor"},
    {39, "Need User ID and Password"},
    {40, "Connecting to server..."},
    {41, "Cannot connect to server"},
    {42, "Invalid Response from server"},
    {43, "A confirmation email was sent to your address, but you have not confirmed yet. Do you want to try registration again?"},
    {44, "User registration cannot be completed, please check your internet connection and try again"},
    {45, "Could not complete user registration"},
    {46, "Please check your email for confirmation message and try again"},
    {47, "User registration is required before software update"},
    {49, "Incorrect serial number or password"},
    {50, "Your software is up to date.\r\nNo update is required at this time."},
    {52, "Downloading client udate... \r\n"},
    {53, "Error downloading data"},
    {54, "Memory Error"},
    {55, "Download cannot be completed (1)"},
    {56, "Download cannot be completed (2)"},
    {57, "Download cannot be completed (3)"},
    {58, "Cannot create file (%d)"},
    {59, " * %d bytes:"},
    {60, " OK\r\n\r\n"},
    {61, " Error\r\n\r\n"},
    {62, "Update failed"},
    {64, "Update complete"},
    {65, "Downloading file: "},
    {67, "Downloading user manual..."},
    {68, "File cannot be saved"},
    {69, "Please fill all the fields"},
    {70, "An application update is needed. Please click on \"Update\" button first"},
    {71, "Files"},
    {72, "Privacy policy"},
    {73, "&Accept"},
    {74, "&View Privacy Policy"},
    {75, "&Deny"},
    {76, "\n\rPlease review the Privacy Policy by clicking the \"View Privacy Policy\" button.\n\rThen, accept the Privacy Policy by clicking the \"Accept\" button."},
    {77, "Failed to open the privacy policy."},
    {78, "Server Error 404"},
    {79, "KB"},
    {80, "User manual:\r\n  * "},
    {81, "User manual downloaded failed: Error"},
    {82, "The downloaded program could not be verified and was not started"},
    {83, "The update service's list of card data does not carry the vendor's valid signature. No file was downloaded. Please contact the vendor."},
    {84, "The update service's list of card data has expired. No file was downloaded. Please try again later, and check that this PC's date and time are correct."},
    {85, "The update service offered older card data than this card already has. No file was downloaded. Please check the network connection (another network, no proxy) and try again; if this goes on, contact the vendor."},
    {86, "The update service did not send the vendor's signed list of card data, so no file was downloaded. Please check the network connection (another network, no proxy) and try again."},
    {87, "The file list does not agree with the vendor's signed list of card data. No file was downloaded. Please contact the vendor.\r\nFile: "},
    {88, "A downloaded file does not match the vendor's signed list of card data and was not installed. Please contact the vendor.\r\nFile: "},
    {89, "The downloaded program does not match the vendor's signed list of card data and was not started. Please contact the vendor."},
    {90, "The server's certificate could not be verified: the connection was refused"},
    {91, "The file list leaves out a file of the vendor's signed list of card data. No file was downloaded. Please check the network connection (another network, no proxy) and try again; if this goes on, contact the vendor.\r\nFile: "},
    {92, "This folder is not the root folder of the tool's SD card: it has neither pass.ini nor ver.dat, and the update would add %d files to it."},
    {93, "Update this folder anyway?"},
    {94, "The folder was not updated. Start zem.exe from the root folder of the SD card, next to pass.ini."},
    {95, "pass.ini is on the card but gives no serial number. Its first line should read serial=<the tool's serial number>; please type the serial number and password."},
    {96, "Cannot write %s"},
    {97, ": "},
    {98, "no space is left on the card"},
    {99, "the card is write-protected (check the lock switch on its side)"},
    {100, "access is denied (a read-only file or folder)"},
    {101, "the file is in use by another program"},
    {102, "the path is too long"},
    {103, "\r\nCancelled. The files installed so far stay on the card; the next update goes on from here.\r\n"},
    {104, "zem.exe is already running from this card. Please use the window that is open, or wait until it has finished."},
    {0, ""},
};

constexpr MessageEntry kJapanese[] = {
    {1, "%s  ｱｯﾌﾟﾃﾞｰﾄ ( v %s )"},
    {2, "終了(&X)"},
    {3, "アップデートチェック(&S)"},
    {4, "診断ソフトダウンロード(&T):"},
    {5, "本体シリアルNO(&R)"},
    {6, "パスワード(&P)"},
    {7, "アップデート案内(&N)"},
    {8, "登録内容変更(&C)"},
    {9, "取扱説明書(&D)"},
    {11, "ユーザー登録"},
    {12, "送信(&O)"},
    {13, "中止(&L)"},
    {14, "お名前(&N)"},
    {15, "会社名(&Y)"},
    {16, "  〒(&C)"},
    {17, "住所(&A)"},
    {18, "電話(&H)"},
    {19, "ファックス(&X)"},
    {20, "メールアドレス(&E)"},
    {21, "購入店名(&D)"},
    {39, "IDとパスワードを確認してください。"},
    {40, "サーバーに接続しています..."},
    {41, "サーバーからの応答がありません。"},
    {42, "再試行してください。"},
    {43, "認証確認がとれていません。もう一度登録しますか？"},
    {44, "送信できませんでした！メールアドレスを確認して下さい。"},
    {45, "登録できませんでした"},
    {46, "メールを確認して認証を行ってください。"},
    {47, "アップデートするためには認証作業が必要です。"},
    {49, "本体とカードが一致しません。"},
    {50, "現在のソフトは最新です。"},
    {52, "Downloading client udate... \r\n"},
    {53, "Error downloading data"},
    {54, "Memory Error"},
    {55, "ダウンロード失敗 (1)"},
    {56, "ダウンロード失敗 (2)"},
    {57, "ダウンロード失敗 (3)"},
    {58, "SDカードに書込みできません。 (%d)"},
    {59, " * %d bytes:"},
    {60, " OK\r\n\r\n"},
    {61, " 失敗\r\n\r\n"},
    {62, "Update failed"},
    {64, "アップデート完了"},
    {65, "ダウンロードソフト: "},
    {67, "取扱説明書ダウンロード..."},
    {68, "File cannot be saved"},
    {69, "未入力欄があります。"},
    {70, "新しいアプリケーションに変わっています\n\"アップデートチェック\"を行ってから\n\"登録内容変更\"へお進みください"},
    {71, "ファイル"},
    {72, "ユーザー登録につきまして"},
    {73, "同意する(&A)"},
    {74, "プライバシーポリシー表示(&V)"},
    {75, "同意しない(&D)"},
    {76, "\n\rプライバシーポリシーは「プライバシーポリシー表示」ボタンよりご確認ください。\n\rプライバシーポリシーをご確認の上、「同意する」ボタンをクリックしてください。"},
    {77, "プライバシー ポリシーを開けませんでした。"},
    {78, "ページが見つかりませんでした。"},
    {79, "KB"},
    {80, "取扱説明書：\r\n  * "},
    {81, "取扱説明書ダウンロードに失敗しました：「エラー」"},
    {82, "ダウンロードしたプログラムを確認できなかったため、起動しませんでした。"},
    {83, "アップデートサーバーのカードデータ一覧に販売元の正しい署名がありません。ファイルはダウンロードされませんでした。販売元にお問い合わせください。"},
    {84, "アップデートサーバーのカードデータ一覧の有効期限が切れています。ファイルはダウンロードされませんでした。しばらくしてから再度お試しください。また、このPCの日付と時刻が正しいことをご確認ください。"},
    {85, "アップデートサーバーから、このカードにあるものより古いカードデータが送られてきました。ファイルはダウンロードされませんでした。ネットワーク接続（別のネットワーク、プロキシなし）をご確認の上、再度お試しください。解決しない場合は販売元にお問い合わせください。"},
    {86, "アップデートサーバーから販売元の署名付きカードデータ一覧が届かなかったため、ファイルはダウンロードされませんでした。ネットワーク接続（別のネットワーク、プロキシなし）をご確認の上、再度お試しください。"},
    {87, "ファイル一覧が販売元の署名付きカードデータ一覧と一致しません。ファイルはダウンロードされませんでした。販売元にお問い合わせください。\r\nファイル："},
    {88, "ダウンロードしたファイルが販売元の署名付きカードデータ一覧と一致しないため、インストールしませんでした。販売元にお問い合わせください。\r\nファイル："},
    {89, "ダウンロードしたプログラムが販売元の署名付きカードデータ一覧と一致しないため、起動しませんでした。販売元にお問い合わせください。"},
    {90, "サーバーの証明書を確認できなかったため、接続しませんでした。"},
    {91, "ファイル一覧に販売元の署名付きカードデータ一覧のファイルが含まれていません。ファイルはダウンロードされませんでした。ネットワーク接続（別のネットワーク、プロキシなし）をご確認の上、再度お試しください。解決しない場合は販売元にお問い合わせください。\r\nファイル："},
    {92, "このフォルダーはツールの SD カードのルートフォルダーではありません。pass.ini も ver.dat もなく、アップデートするとファイルが %d 個追加されます。"},
    {93, "このフォルダーをアップデートしますか？"},
    {94, "フォルダーはアップデートされませんでした。SD カードのルートフォルダー（pass.ini と同じ場所）にある zem.exe を起動してください。"},
    {95, "カードに pass.ini がありますが、本体シリアルNO が書かれていません。1 行目は serial=<本体シリアルNO> です。本体シリアルNO とパスワードを入力してください。"},
    {96, "%s に書き込めません"},
    {97, "："},
    {98, "カードの空き容量がありません"},
    {99, "カードが書き込み禁止になっています（カード側面のロックスイッチを確認してください）"},
    {100, "アクセスが拒否されました（読み取り専用のファイルまたはフォルダー）"},
    {101, "ファイルがほかのプログラムで使用中です"},
    {102, "パスが長すぎます"},
    {103, "\r\n中止しました。ここまでにインストールしたファイルはカードに残ります。次回のアップデートはここから続けます。\r\n"},
    {104, "このカードの zem.exe はすでに実行中です。開いているウィンドウを使うか、終了するまでお待ちください。"},
    {0, ""},
};
// clang-format on

// -1 until the language has been read.
std::atomic<int> g_languageId{-1};

const MessageEntry* CurrentTable() {
    return UiLanguageId() == platform::kLangJapanese ? kJapanese : kEnglish;
}

}  // namespace

const char* GetMessageText(MessageId id) {
    for (const MessageEntry* row = CurrentTable(); row->id != 0; ++row)
        if (row->id == id) return row->text;
    return "";
}

void ApplyCaptionTable(const CaptionEntry* table, platform::Dialog& dialog) {
    for (const CaptionEntry* row = table; row->messageId != 0; ++row)
        if (dialog.HasItem(row->controlId))
            dialog.SetItemText(row->controlId, GetMessageText(row->messageId));
}

std::uint16_t UiLanguageId() {
    int id = g_languageId.load(std::memory_order_acquire);
    if (id < 0) {
        int fresh = platform::UserUiLanguageId();
        // Whoever reads first decides; every later reader sees the same value.
        g_languageId.compare_exchange_strong(id, fresh, std::memory_order_acq_rel);
        id = g_languageId.load(std::memory_order_acquire);
    }
    return static_cast<std::uint16_t>(id);
}

void SetUiLanguageIdForTesting(std::uint16_t languageId) {
    g_languageId.store(languageId == 0 ? -1 : languageId, std::memory_order_release);
}

}  // namespace zem::app
