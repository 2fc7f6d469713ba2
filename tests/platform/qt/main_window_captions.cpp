#include "tests/platform/qt/main_window_captions.h"

#include "res/control_ids.h"
#include "zem_build_settings.h"

namespace zem::test {

using namespace res;

const MainWindowCaptions& EnglishMainWindowCaptions() {
    static const MainWindowCaptions kCaptions{"English",
                                              "en",
                                              "ZEM software update ( v " ZEM_PROGRAM_VERSION " )",
                                              {{IDC_EXIT, "Exit"},
                                               {IDC_START_UPDATE, "Start update"},
                                               {IDC_STATUS_LABEL, "Status"},
                                               {IDC_SERIAL_LABEL, "Serial number"},
                                               {IDC_PASSWORD_LABEL, "Password"},
                                               {IDC_NOTIFY, "Receive update news"},
                                               {IDC_CHANGE_USER_INFO, "Change user info"},
                                               {IDC_DOWNLOAD_MANUAL, "Download user manual"},
                                               {IDC_COUNTER_TEXT, "122/122 Files"}}};
    return kCaptions;
}

const MainWindowCaptions& JapaneseMainWindowCaptions() {
    static const MainWindowCaptions kCaptions{"Japanese",
                                              "ja",
                                              "ZEM  ｱｯﾌﾟﾃﾞｰﾄ ( v " ZEM_PROGRAM_VERSION " )",
                                              {{IDC_EXIT, "終了"},
                                               {IDC_START_UPDATE, "アップデートチェック"},
                                               {IDC_STATUS_LABEL, "診断ソフトダウンロード:"},
                                               {IDC_SERIAL_LABEL, "本体シリアルNO"},
                                               {IDC_PASSWORD_LABEL, "パスワード"},
                                               {IDC_NOTIFY, "アップデート案内"},
                                               {IDC_CHANGE_USER_INFO, "登録内容変更"},
                                               {IDC_DOWNLOAD_MANUAL, "取扱説明書"},
                                               {IDC_COUNTER_TEXT, "122/122 ファイル"}}};
    return kCaptions;
}

}  // namespace zem::test
