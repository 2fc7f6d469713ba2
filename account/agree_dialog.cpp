#include "account/agree_dialog.h"

#include <cstdio>

#include "account/policy_fetch.h"
#include "account/policy_store.h"
#include "app/message_catalog.h"
#include "app/messages.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"

namespace zem::account {
namespace {

using platform::kIdOk;

void ShowError(const char* text) {
    platform::ShowMessageBox(text, platform::kMbOk | platform::kMbIconError);
}

}  // namespace

bool SavePolicyAndOpen(std::string_view page, std::string_view logo, std::string& pagePath) {
    if (page.empty() || logo.empty()) return false;
    // Without a private place for the copy Accept can never come; the user is told so.
    if (!PolicyCopyFolder()) {
        ShowError(app::GetMessageText(77));
        return false;
    }
    std::optional<StoredPolicy> stored = StorePolicyCopy(page, logo);
    if (!stored) return false;
    pagePath = stored->pagePath;
    if (!HasPolicyMarker(pagePath) || !platform::ShellOpen(platform::NativePath(pagePath))) {
        ShowError(app::GetMessageText(app::msg::kPolicyOpenFailed));
        return false;
    }
    PolicyFolder = stored->folder;
    return true;
}

CAgreeDialog::CAgreeDialog(net::SessionSettings settings)
    : Dialog(res::ConsentDialogTemplate()), settings_(std::move(settings)) {}

bool CAgreeDialog::OnInitDialog() {
    SetTitle(app::GetMessageText(app::msg::kPolicyTitle));
    SetItemText(res::IDC_POLICY_TEXT, app::GetMessageText(app::msg::kReviewPolicy));
    EnableItem(kIdOk, false);
    SetItemText(kIdOk, app::GetMessageText(app::msg::kAccept));
    SetItemText(res::IDC_VIEW_POLICY, app::GetMessageText(app::msg::kViewPolicy));
    SetItemText(platform::kIdCancel, app::GetMessageText(app::msg::kDeny));
    return true;
}

void CAgreeDialog::OnCommand(int controlId) {
    if (controlId == res::IDC_VIEW_POLICY) return OnViewPolicy();
    if (controlId == kIdOk) return OnAccept();
    Dialog::OnCommand(controlId);
}

void CAgreeDialog::OnViewPolicy() {
    // The language is asked anew at each click.
    PolicyDownload download = DownloadPolicy(
        settings_, PolicyPageUrl(settings_.siteBaseUrl, platform::UserUiLanguageId()));
    if (download.pageResult != 0 && download.logoResult != 0) {
        ShowError(app::GetMessageText(app::CannotConnectMessage(download.pageResult)));
        return;
    }
    if (!download.pageStatus) {
        ShowError("Failed to get HTTP status code.");
        return;
    }
    long status = *download.pageStatus;
    if (status == 200) {
        std::string pagePath;
        if (SavePolicyAndOpen(download.page, download.logo, pagePath)) EnableItem(kIdOk, true);
    } else if (status == 404) {
        ShowError(app::GetMessageText(app::msg::kServerError404));
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "HTTP Status Code: %ld", status);
        ShowError(text);
    }
}

void CAgreeDialog::OnAccept() {
    // Only a successful view enables Accept; nothing else may end the dialog with OK.
    if (!IsItemEnabled(kIdOk)) return;
    DeleteFolderTree(PolicyFolder);
    EndDialog(kIdOk);
}

}  // namespace zem::account
