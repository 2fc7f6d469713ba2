// Shows template 102 on Qt with the catalog's captions in the user's language, for looking at
// the layout (scripts/screenshot) before the program's own window is there. With --busy it
// shows the window as an update in progress does; --question and --save open a message box
// or the save dialog from a worker thread, as the update and the manual download do.
#include <fstream>
#include <string>
#include <thread>

#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/language_id.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "res/app_icon.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"
#include "tests/platform/qt/main_window_captions.h"

namespace {

using namespace zem;

// The card's serial number and password, when the first two lines carry them.
void FillCredentials(platform::Dialog& dialog) {
    std::ifstream in("pass.ini");
    std::string line;
    if (std::getline(in, line) && line.rfind("serial=", 0) == 0)
        dialog.SetItemText(res::IDC_SERIAL, line.substr(7, line.find_last_not_of('\r') - 6));
    if (std::getline(in, line) && line.rfind("pass=", 0) == 0)
        dialog.SetItemText(res::IDC_PASSWORD, line.substr(5, line.find_last_not_of('\r') - 4));
}

struct PreviewOptions {
    bool busy = false;
    bool question = false;
    bool save = false;
};

class PreviewDialog final : public platform::Dialog {
  public:
    explicit PreviewDialog(PreviewOptions options)
        : Dialog(res::MainDialogTemplate()), options_(options) {}
    ~PreviewDialog() override {
        if (worker_.joinable()) worker_.detach();  // may still wait for the user
    }

  protected:
    bool OnInitDialog() override {
        const bool japanese = platform::UserUiLanguageId() == platform::kLangJapanese;
        const auto& text =
            japanese ? test::JapaneseMainWindowCaptions() : test::EnglishMainWindowCaptions();
        SetIcon(res::kMainFrameIcon);
        SetTitle(text.title);
        for (const auto& [id, caption] : text.captions) SetItemText(id, caption);
        FillCredentials(*this);
        SetCheck(res::IDC_NOTIFY, true);
        for (int id :
             {res::IDC_COUNTER_BAR, res::IDC_COUNTER_TEXT, res::IDC_FILE_BAR, res::IDC_FILE_TEXT})
            ShowItem(id, options_.busy);
        if (options_.busy) ShowBusy(japanese);
        if (options_.question || options_.save) StartWorker(japanese);
        SetFocusItem(res::IDC_START_UPDATE);
        return false;
    }

  private:
    void ShowBusy(bool japanese) {
        SetItemText(res::IDC_STATUS, japanese ? "サーバーに接続しています... OK\r\n\r\n"
                                              : "Connecting to server... OK\r\n\r\n");
        AppendItemText(res::IDC_STATUS, japanese ? "ダウンロードソフト: Support\\manual.pdf\r\n"
                                                 : "Downloading file: Support\\manual.pdf\r\n");
        SetItemText(res::IDC_COUNTER_TEXT, japanese ? "3/10 ファイル" : "3/10 Files");
        SetItemText(res::IDC_FILE_TEXT, "Support\\manual.pdf - 45% (954568 B)");
        SetProgressRange(res::IDC_COUNTER_BAR, 1, 10);
        SetProgressPos(res::IDC_COUNTER_BAR, 3);
        SetProgressPos(res::IDC_FILE_BAR, 45);
        for (int id : {res::IDC_START_UPDATE, res::IDC_SERIAL, res::IDC_PASSWORD, res::IDC_NOTIFY,
                       res::IDC_CHANGE_USER_INFO, res::IDC_EXIT, res::IDC_DOWNLOAD_MANUAL})
            EnableItem(id, false);
    }

    void StartWorker(bool japanese) {
        const bool question = options_.question;
        worker_ = std::thread([question, japanese] {
            if (question) {
                platform::ShowMessageBox(
                    japanese ? "認証確認がとれていません。もう一度登録しますか？"
                             : "A confirmation email was sent to your address, but you have not "
                               "confirmed yet. Do you want to try registration again?",
                    platform::kMbYesNo | platform::kMbIconQuestion);
            } else {
                platform::ShowSaveDialog({.defaultName = "manual.pdf",
                                          .filter = "PDF Document (*.pdf)|*.pdf||",
                                          .defaultExtension = "pdf"});
            }
        });
    }

    PreviewOptions options_;
    std::thread worker_;
};

}  // namespace

int main(int argc, char** argv) {
    return platform::RunApplication(argc, argv, [](const std::vector<std::string>& arguments) {
        PreviewOptions options;
        for (const auto& a : arguments) {
            options.busy = options.busy || a == "--busy";
            options.question = options.question || a == "--question";
            options.save = options.save || a == "--save";
        }
        PreviewDialog dialog(options);
        dialog.DoModal();
    });
}
