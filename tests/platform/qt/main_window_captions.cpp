#include "tests/platform/qt/main_window_captions.h"

#include "res/control_ids.h"
#include "zem_build_settings.h"

namespace zem::test {

using namespace res;

const MainWindowCaptions& EnglishMainWindowCaptions() {
    static const MainWindowCaptions kCaptions{"English",
                                              "en",
                                              "ZEM software update ( v " ZEM_PROGRAM_VERSION " )",
                                              {{IDC_EXIT, "E&xit"},
                                               {IDC_START_UPDATE, "&Start update"},
                                               {IDC_STATUS_LABEL, "S&tatus"},
                                               {IDC_SERIAL_LABEL, "Se&rial number"},
                                               {IDC_PASSWORD_LABEL, "&Password"},
                                               {IDC_NOTIFY, "Receive update &news"},
                                               {IDC_CHANGE_USER_INFO, "&Change user info"},
                                               {IDC_DOWNLOAD_MANUAL, "&Download user manual"},
                                               {IDC_COUNTER_TEXT, "122/122 Files"}}};
    return kCaptions;
}

const MainWindowCaptions& JapaneseMainWindowCaptions() {
    static const MainWindowCaptions kCaptions{"Japanese",
                                              "ja",
                                              "ZEM  ｱｯﾌﾟﾃﾞｰﾄ ( v " ZEM_PROGRAM_VERSION " )",
                                              {{IDC_EXIT, "終了(&X)"},
                                               {IDC_START_UPDATE, "アップデートチェック(&S)"},
                                               {IDC_STATUS_LABEL, "診断ソフトダウンロード(&T):"},
                                               {IDC_SERIAL_LABEL, "本体シリアルNO(&R)"},
                                               {IDC_PASSWORD_LABEL, "パスワード(&P)"},
                                               {IDC_NOTIFY, "アップデート案内(&N)"},
                                               {IDC_CHANGE_USER_INFO, "登録内容変更(&C)"},
                                               {IDC_DOWNLOAD_MANUAL, "取扱説明書(&D)"},
                                               {IDC_COUNTER_TEXT, "122/122 ファイル"}}};
    return kCaptions;
}

}  // namespace zem::test
