#include "platform/ui/qt/dialog_qt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>

#include "platform/system.h"
#include "platform/ui.h"
#include "platform/ui/qt/dialog_font.h"
#include "platform/ui/qt/dialog_window.h"
#include "platform/ui/qt/icon_picture.h"
#include "platform/ui/qt/qt_text.h"
#include "platform/ui/qt/window_stack.h"

namespace zem::platform {

std::unique_ptr<DialogHost> CreateDialogHost(const DialogTemplate& tmpl, Dialog& dialog) {
    return std::make_unique<qt::QtDialogHost>(tmpl, dialog);
}

int Dialog::DoModal() {
    int result = kIdCancel;
    RunOnUiThread([&] {
        auto host = CreateDialogHost(template_, *this);
        result = host->RunModal();
        HandleClosed();
    });
    return result;
}

namespace qt {
namespace {

std::vector<QtDialogHost*>& RunningHosts() {
    static std::vector<QtDialogHost*> hosts;
    return hosts;
}

Qt::WindowFlags FlagsFor(const DialogTemplate& tmpl) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (tmpl.systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

}  // namespace

QtDialogHost* InnermostDialogHost() {
    return RunningHosts().empty() ? nullptr : RunningHosts().back();
}

QtDialogHost::QtDialogHost(const DialogTemplate& tmpl, Dialog& dialog)
    : template_(tmpl), dialog_(dialog) {
    // A dialog that stays out of the task bar belongs to the one it was opened from.
    QWidget* owner = tmpl.showInTaskbar ? nullptr : InnermostOpenWindow();
    ChannelTarget& target = *this;
    window_ =
        std::make_unique<DialogWindow>(owner, target, [this] { dialog_.HandleCommand(kIdCancel); });
    window_->setWindowFlags(FlagsFor(tmpl));
    window_->setWindowTitle(ToQString(tmpl.caption));
    window_->setFont(DialogFont(tmpl.fontName, tmpl.fontPoints, UserUiLanguageId()));
    units_ = BaseUnitsOf(window_->font());
    window_->setFixedSize(DialogSizeToPixels(units_, tmpl.width, tmpl.height));
    BuildControls();
    channel_ = std::make_shared<QtWindowChannel>(window_.get(), &target);
}

QtDialogHost::~QtDialogHost() {
    channel_->Disconnect();
    controls_.clear();
}

void QtDialogHost::BuildControls() {
    QWidget* previous = nullptr;
    QLabel* waitingLabel = nullptr;  // a mnemonic label, for the next tab stop
    for (const ControlTemplate& tmpl : template_.controls) {
        auto control =
            CreateControl(tmpl, window_.get(), [this](int id) { dialog_.HandleCommand(id); });
        QWidget* widget = control->Widget();
        widget->setObjectName(QStringLiteral("control_%1").arg(tmpl.id));
        widget->setGeometry(DialogRectToPixels(units_, tmpl.x, tmpl.y, tmpl.width, tmpl.height));
        if (tmpl.style & kStyleHidden) widget->hide();
        if (tmpl.style & kStyleDisabled) widget->setEnabled(false);
        // Template order is tab order.
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previous) QWidget::setTabOrder(previous, widget);
            previous = widget;
            if (waitingLabel) waitingLabel->setBuddy(widget);
            waitingLabel = nullptr;
        }
        if (tmpl.kind == ControlKind::Static && (tmpl.style & kStyleMnemonic))
            waitingLabel = qobject_cast<QLabel*>(widget);
        byId_.emplace(tmpl.id, control.get());  // keeps the first of a repeated id
        controls_.push_back(std::move(control));
    }
}

int QtDialogHost::RunModal() {
    PaintOpenWindowsNow();  // the windows below are up to date before this one opens
    PushOpenWindow(window_.get());
    RunningHosts().push_back(this);
    const bool focusFirst = dialog_.HandleInit(*this);
    if (!ended_) {
        if (focusFirst) FocusFirstTabStop();
        window_->exec();
    }
    channel_->Disconnect();
    window_->hide();
    auto& hosts = RunningHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    PopOpenWindow(window_.get());
    return result_;
}

void QtDialogHost::EndDialog(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    // Messages still on their way find a closed window and do nothing, as after EndDialog.
    channel_->Disconnect();
    window_->done(result);
}

void QtDialogHost::FocusFirstTabStop() {
    for (const auto& control : controls_) {
        QWidget* widget = control->Widget();
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(window_.get())) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

Control* QtDialogHost::Find(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

QWidget* QtDialogHost::ItemWidget(int id) const {
    Control* control = Find(id);
    return control ? control->Widget() : nullptr;
}

bool QtDialogHost::HasItem(int id) const {
    return Find(id) != nullptr;
}

void QtDialogHost::SetItemText(int id, const std::string& text) {
    if (Control* c = Find(id)) c->SetText(text);
}

std::string QtDialogHost::GetItemText(int id) const {
    Control* c = Find(id);
    return c ? c->Text() : std::string();
}

void QtDialogHost::AppendItemText(int id, const std::string& text) {
    if (Control* c = Find(id)) c->AppendText(text);
}

bool QtDialogHost::IsItemModified(int id) const {
    Control* c = Find(id);
    return c && c->IsModified();
}

void QtDialogHost::EnableItem(int id, bool enable) {
    if (Control* c = Find(id)) c->Widget()->setEnabled(enable);
}

bool QtDialogHost::IsItemEnabled(int id) const {
    Control* c = Find(id);
    return c && c->Widget()->isEnabled();
}

void QtDialogHost::ShowItem(int id, bool show) {
    if (Control* c = Find(id)) c->Widget()->setVisible(show);
}

// The control's own state, whether or not the dialog is on screen yet.
bool QtDialogHost::IsItemVisible(int id) const {
    Control* c = Find(id);
    return c && c->Widget()->isVisibleTo(window_.get());
}

void QtDialogHost::SetCheck(int id, bool checked) {
    if (Control* c = Find(id)) c->SetCheck(checked);
}

bool QtDialogHost::GetCheck(int id) const {
    Control* c = Find(id);
    return c && c->IsChecked();
}

void QtDialogHost::SetProgressRange(int id, int low, int high) {
    if (Control* c = Find(id)) c->SetRange(low, high);
}

void QtDialogHost::SetProgressPos(int id, int pos) {
    if (Control* c = Find(id)) c->SetPosition(pos);
}

void QtDialogHost::SetTextLimit(int id, int limit) {
    if (Control* c = Find(id)) c->SetTextLimit(limit);
}

void QtDialogHost::CaretToEnd(int id) {
    if (Control* c = Find(id)) c->CaretToEnd();
}

void QtDialogHost::SetFocusItem(int id) {
    if (Control* c = Find(id)) c->Widget()->setFocus(Qt::OtherFocusReason);
}

void QtDialogHost::SetTitle(const std::string& title) {
    window_->setWindowTitle(ToQString(title));
}

void QtDialogHost::SetIcon(const IconHandle& icon) {
    const QIcon picture = IconPicture(icon.drawing);
    if (picture.isNull()) return;
    window_->setWindowIcon(picture);
    // The first dialog's icon is the program's: its message boxes and file dialog show it.
    if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(picture);
}

WindowHandle QtDialogHost::Handle() {
    return WindowHandle(channel_);
}

void QtDialogHost::DeliverMessage(unsigned message, WParam wParam, LParam lParam) {
    if (!ended_) dialog_.HandleMessage(message, wParam, lParam);
}

void QtDialogHost::DeliverShowItem(int controlId, bool show) {
    if (!ended_) ShowItem(controlId, show);
}

void QtDialogHost::DeliverEnableItem(int controlId, bool enable) {
    if (!ended_) EnableItem(controlId, enable);
}

}  // namespace qt
}  // namespace zem::platform
