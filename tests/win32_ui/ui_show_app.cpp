// zem_ui_show.exe: the program's three templates on the Win32 UI with the catalog's captions,
// and workers that use every call of the layer the way the program's jobs do, for the driver
// tests under Wine.
//
// "Start update" (1000): a worker posts three status lines and the counter, shows and fills the
// progress bars through the window handle, shows message 39 and then posts the end of the job.
// "Change user info" (1007): a worker runs the consent dialog ("View Privacy Policy" enables
// Accept), then the registration form, then shows message 46 or 47 as the result says.
// "Download user manual" (1010): a worker shows the save dialog and writes a file where the
// user chose. Exit (1) ends the program.
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "app/format_text.h"
#include "app/message_catalog.h"
#include "app/program_identity.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/ui.h"
#include "res/app_icon.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"

namespace {

using namespace zem;
using namespace zem::res;
using platform::kWmUser;

constexpr unsigned kJobDone = kWmUser + 1;
constexpr unsigned kStatusLine = kWmUser + 2;  // wParam: the line's number

constexpr app::CaptionEntry kMainCaptions[] = {{IDC_EXIT, 2},
                                               {IDC_START_UPDATE, 3},
                                               {IDC_STATUS_LABEL, 4},
                                               {IDC_SERIAL_LABEL, 5},
                                               {IDC_PASSWORD_LABEL, 6},
                                               {IDC_NOTIFY, 7},
                                               {IDC_CHANGE_USER_INFO, 8},
                                               {IDC_DOWNLOAD_MANUAL, 9},
                                               {0, 0}};

constexpr app::CaptionEntry kRegistrationCaptions[] = {{platform::kIdOk, 12},
                                                       {platform::kIdCancel, 13},
                                                       {IDC_REG_NAME_LABEL, 14},
                                                       {IDC_REG_COMPANY_LABEL, 15},
                                                       {IDC_REG_ADDRESS_LABEL, 17},
                                                       {IDC_REG_PHONE_LABEL, 18},
                                                       {IDC_REG_FAX_LABEL, 19},
                                                       {IDC_REG_EMAIL_LABEL, 20},
                                                       {IDC_REG_DISTRIBUTOR_LABEL, 21},
                                                       {IDC_STATIC, 16},
                                                       {0, 0}};

class ConsentDialog final : public platform::Dialog {
  public:
    ConsentDialog() : Dialog(ConsentDialogTemplate()) {}

  private:
    bool OnInitDialog() override {
        SetTitle(app::GetMessageText(72));
        SetItemText(IDC_POLICY_TEXT, app::GetMessageText(76));
        SetItemText(platform::kIdOk, app::GetMessageText(73));
        SetItemText(IDC_VIEW_POLICY, app::GetMessageText(74));
        SetItemText(platform::kIdCancel, app::GetMessageText(75));
        EnableItem(platform::kIdOk, false);
        return true;
    }
    void OnCommand(int id) override {
        if (id == IDC_VIEW_POLICY) EnableItem(platform::kIdOk, true);
        Dialog::OnCommand(id);
    }
};

class RegistrationDialog final : public platform::Dialog {
  public:
    RegistrationDialog() : Dialog(RegistrationDialogTemplate()) {}

  private:
    bool OnInitDialog() override {
        SetTitle(app::GetMessageText(11));
        app::ApplyCaptionTable(kRegistrationCaptions, *this);
        return true;
    }
    void OnOK() override {
        if (GetItemText(IDC_REG_NAME).empty()) {
            platform::ShowMessageBox(app::GetMessageText(69), platform::kMbOk);
            return;
        }
        EndDialog(platform::kIdOk);
    }
};

class MainDialog final : public platform::Dialog {
  public:
    MainDialog() : Dialog(MainDialogTemplate()) {}
    ~MainDialog() override {
        if (worker_.joinable()) worker_.detach();
    }

  private:
    bool OnInitDialog() override {
        SetIcon(kMainFrameIcon);
        SetFocusItem(IDC_START_UPDATE);
        SetTitle(app::FormatText(app::GetMessageText(1), app::kProductName, app::kProgramVersion));
        app::ApplyCaptionTable(kMainCaptions, *this);
        SetCheck(IDC_NOTIFY, true);
        for (int id : {IDC_COUNTER_BAR, IDC_COUNTER_TEXT, IDC_FILE_BAR, IDC_FILE_TEXT})
            ShowItem(id, false);
        return false;
    }

    void OnCommand(int id) override {
        if (id == IDC_START_UPDATE)
            Start(&MainDialog::StatusJob);
        else if (id == IDC_CHANGE_USER_INFO)
            Start(&MainDialog::AccountJob);
        else if (id == IDC_DOWNLOAD_MANUAL)
            Start(&MainDialog::SaveJob);
        else
            Dialog::OnCommand(id);
    }

    void OnMessage(unsigned message, platform::WParam wParam, platform::LParam) override {
        if (message == kStatusLine) {
            AppendItemText(IDC_STATUS,
                           app::FormatText("line %u\r\n", static_cast<unsigned>(wParam)));
            CaretToEnd(IDC_STATUS);
            SetItemText(IDC_COUNTER_TEXT,
                        app::FormatText("%u/3 Files", static_cast<unsigned>(wParam)));
            SetProgressRange(IDC_COUNTER_BAR, 1, 3);
            SetProgressPos(IDC_COUNTER_BAR, static_cast<int>(wParam));
        } else if (message == kJobDone) {
            for (int id : {IDC_START_UPDATE, IDC_CHANGE_USER_INFO, IDC_DOWNLOAD_MANUAL, IDC_EXIT})
                EnableItem(id, true);
        }
    }

    void Start(void (*job)(platform::WindowHandle)) {
        for (int id : {IDC_START_UPDATE, IDC_CHANGE_USER_INFO, IDC_DOWNLOAD_MANUAL, IDC_EXIT})
            EnableItem(id, false);
        if (worker_.joinable()) worker_.join();
        worker_ = std::thread(job, Handle());
    }

    static void StatusJob(platform::WindowHandle window) {
        for (int id : {IDC_COUNTER_BAR, IDC_COUNTER_TEXT}) window.ShowItem(id, true);
        for (unsigned line = 1; line <= 3; ++line) window.Post(kStatusLine, line);
        platform::ShowMessageBox(app::GetMessageText(39),
                                 platform::kMbOk | platform::kMbIconWarning);
        window.Post(kJobDone);
    }

    static void AccountJob(platform::WindowHandle window) {
        ConsentDialog consent;
        if (consent.DoModal() != platform::kIdOk) {
            platform::ShowMessageBox(app::GetMessageText(45),
                                     platform::kMbOk | platform::kMbIconWarning);
        } else {
            RegistrationDialog registration;
            const bool sent = registration.DoModal() == platform::kIdOk;
            platform::ShowMessageBox(
                app::GetMessageText(sent ? 46 : 47),
                platform::kMbOk | (sent ? platform::kMbIconInformation : platform::kMbIconError));
        }
        window.Post(kJobDone);
    }

    static void SaveJob(platform::WindowHandle window) {
        platform::SaveFileRequest request;
        request.defaultName = "manual.pdf";
        request.filter = "PDF Document (*.pdf)|*.pdf||";
        if (auto path = platform::ShowSaveDialog(request)) {
            std::ofstream(*path, std::ios::binary) << "%PDF-1.4\n";
            window.Post(kStatusLine, 9);
        }
        window.Post(kJobDone);
    }

    std::thread worker_;
};

}  // namespace

int main(int argc, char** argv) {
    return platform::RunApplication(argc, argv, [](const std::vector<std::string>&) {
        MainDialog window;
        window.DoModal();
    });
}
