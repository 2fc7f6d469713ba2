#include "tests/platform/qt/qt_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/qt/qt_application.h"

namespace zem::test {

QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "qt_ui_test";
    static char* argv[] = {name, nullptr};
    // Left alive to the end: tearing Qt down during static destruction is not safe.
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        platform::qt::SetUpApplication(*made);
        return made;
    }();
    return *app;
}

bool ProcessEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void WhileModal(const std::function<bool()>& step, std::chrono::milliseconds timeout) {
    auto* timer = new QTimer(&TestApplication());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto reported = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, reported, step, timeout] {
        if (clock->elapsed() <= timeout.count()) {
            if (!step()) return;
        } else {
            // A test that went wrong must not hang the suite: close what is open.
            if (!*reported)
                ADD_FAILURE() << "a modal window still waited after " << timeout.count() << " ms";
            *reported = true;
            if (auto* dialog = qobject_cast<QDialog*>(TopModalWidget())) {
                dialog->reject();
                return;
            }
            if (auto* host = platform::qt::InnermostDialogHost()) host->EndDialog(-1);
        }
        timer->deleteLater();
    });
    timer->start(5);
}

QWidget* TopModalWidget() {
    return QApplication::activeModalWidget();
}

namespace {

// The room a control gives its caption, in pixels.
QRect CaptionRoom(QWidget* widget) {
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    return qobject_cast<QLabel*>(widget)->contentsRect();
}

}  // namespace

QString CaptionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return qobject_cast<QLabel*>(widget)->text();
}

namespace {

// What the caption shows: a shortcut's "&" is drawn as an underline, "&&" as one "&".
QString ShownCaption(QWidget* widget) {
    QString shown = CaptionOf(widget);
    auto* label = qobject_cast<QLabel*>(widget);
    if (label && !label->buddy()) return shown;
    QString out;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('&') && i + 1 < shown.size()) ++i;
        out += shown[i];
    }
    return out;
}

}  // namespace

bool CaptionFits(QWidget* widget) {
    widget->ensurePolished();
    const QFontMetrics metrics(widget->font());
    const QRect room = CaptionRoom(widget);
    return metrics.horizontalAdvance(ShownCaption(widget)) <= room.width() &&
           metrics.height() <= room.height() + 1;
}

bool ScriptedDialog::OnInitDialog() {
    host_ = platform::qt::InnermostDialogHost();
    return onInit ? onInit(*this) : true;
}

void ScriptedDialog::OnCommand(int id) {
    commands.push_back(id);
    if (onCommand)
        onCommand(*this, id);
    else
        Dialog::OnCommand(id);
}

void ScriptedDialog::OnMessage(unsigned message, platform::WParam wParam, platform::LParam lParam) {
    messages.push_back({message, wParam, lParam});
    if (onMessage) onMessage(*this, message, wParam, lParam);
}

}  // namespace zem::test
