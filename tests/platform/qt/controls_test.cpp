// The operations of a Qt dialog's controls, on a template with every kind the program uses.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/ui/qt/dialog_window.h"
#include "res/app_icon.h"
#include "res/control_ids.h"
#include "res/dialog_templates.h"
#include "tests/platform/qt/qt_test_support.h"

namespace zem::platform {
namespace {

using test::ScriptedDialog;

constexpr int kStatus = 10, kLine = 11, kPassword = 12, kLabel = 13, kCheck = 14, kBar = 15,
              kRich = 16, kDisabledButton = 17;

const DialogTemplate kAllKinds{
    .id = 901,
    .width = 200,
    .height = 150,
    .caption = "Kinds",
    .systemMenu = true,
    .controls =
        {
            {kIdOk, ControlKind::DefPushButton, "OK", 100, 130, 40, 14, kStyleTabStop},
            {kIdCancel, ControlKind::PushButton, "Cancel", 150, 130, 40, 14, kStyleTabStop},
            {kStatus, ControlKind::Edit, "", 7, 7, 100, 40,
             kStyleMultiline | kStyleBorder | kStyleVScroll | kStyleTabStop | kStyleWantReturn},
            {kLine, ControlKind::Edit, "", 7, 50, 60, 14,
             kStyleBorder | kStyleAutoHScroll | kStyleTabStop},
            {kPassword, ControlKind::Edit, "", 7, 66, 60, 14,
             kStylePassword | kStyleBorder | kStyleAutoHScroll | kStyleTabStop},
            {kLabel, ControlKind::Static, "<b>label</b>", 110, 7, 80, 8},
            {kCheck, ControlKind::CheckBox, "Check", 110, 20, 80, 10, kStyleTabStop},
            {kBar, ControlKind::Progress, "", 110, 35, 80, 5, kStyleBorder | kStyleHidden},
            {kRich, ControlKind::RichEdit, "", 7, 85, 100, 40,
             kStyleMultiline | kStyleCenter | kStyleVScroll | kStyleBorder | kStyleReadOnly},
            {-1, ControlKind::Static, "first", 110, 45, 40, 8},
            {-1, ControlKind::Static, "second", 150, 45, 40, 8},
            {kDisabledButton, ControlKind::PushButton, "Off", 110, 60, 40, 14,
             kStyleTabStop | kStyleDisabled},
        },
};

// Opens kAllKinds, runs `body` once the window is shown, then ends the dialog.
void WithOpenDialog(const std::function<void(ScriptedDialog&)>& body,
                    const DialogTemplate& tmpl = kAllKinds) {
    test::TestApplication();
    ScriptedDialog dialog(tmpl);
    dialog.onInit = [&](ScriptedDialog& d) {
        QTimer::singleShot(0, [&] {
            body(d);
            d.EndDialog(kIdOk);
        });
        return true;
    };
    EXPECT_EQ(kIdOk, dialog.DoModal());
}

template <typename W>
W* Widget(ScriptedDialog& d, int id) {
    return qobject_cast<W*>(d.Host()->ItemWidget(id));
}

TEST(ControlsTest, MultiLineEditKeepsWindowsLineEndsAcrossAppends) {
    WithOpenDialog([](ScriptedDialog& d) {
        d.SetItemText(kStatus, "Connecting to server... OK\r\n\r\n");
        d.AppendItemText(kStatus, "Downloading file: a.bin\r");  // the pair split over two calls
        d.AppendItemText(kStatus, "\n * 12 bytes: OK\r\n");
        EXPECT_EQ(
            "Connecting to server... OK\r\n\r\nDownloading file: a.bin\r\n * 12 bytes: OK\r\n",
            d.GetItemText(kStatus));
        auto* edit = Widget<QPlainTextEdit>(d, kStatus);
        EXPECT_EQ("Connecting to server... OK\n\nDownloading file: a.bin\n * 12 bytes: OK\n",
                  edit->toPlainText().toStdString());
    });
}

// A long status keeps its lines in few paragraphs (memory), and reads back line for line.
TEST(ControlsTest, ManyLinesReadBackExactlyFromFewParagraphs) {
    WithOpenDialog([](ScriptedDialog& d) {
        std::string expected = "Connecting to server...\r\n";
        d.SetItemText(kStatus, expected);
        for (int i = 0; i < 1000; ++i) {
            const std::string lines = "Downloading file: f" + std::to_string(i) + "\r\n * 1 bytes:";
            d.AppendItemText(kStatus, lines);
            d.AppendItemText(kStatus, " OK\r\n\r\n");
            expected += lines + " OK\r\n\r\n";
        }
        EXPECT_EQ(expected, d.GetItemText(kStatus));
        auto* edit = Widget<QPlainTextEdit>(d, kStatus);
        EXPECT_LE(edit->document()->blockCount(), 3002 / 32 + 1);
        d.SetItemText(kStatus, expected);  // the whole text at once
        EXPECT_EQ(expected, d.GetItemText(kStatus));
        EXPECT_LE(edit->document()->blockCount(), 3002 / 32 + 1);
    });
}

TEST(ControlsTest, AppendLeavesTheUsersSelectionAlone) {
    WithOpenDialog([](ScriptedDialog& d) {
        auto* edit = Widget<QPlainTextEdit>(d, kStatus);
        d.SetItemText(kStatus, "first line\r\n");
        QTextCursor selection(edit->document());
        selection.setPosition(0);
        selection.setPosition(5, QTextCursor::KeepAnchor);
        edit->setTextCursor(selection);
        d.AppendItemText(kStatus, "second line\r\n");
        EXPECT_EQ(QStringLiteral("first"), edit->textCursor().selectedText());
    });
}

TEST(ControlsTest, ModifiedMeansUserEditsSinceTheProgramLastSetTheText) {
    WithOpenDialog([](ScriptedDialog& d) {
        for (int id : {kStatus, kLine}) {
            QWidget* widget = d.Host()->ItemWidget(id);
            d.SetItemText(id, "set");
            EXPECT_FALSE(d.IsItemModified(id)) << id;
            d.AppendItemText(id, " more");
            EXPECT_FALSE(d.IsItemModified(id)) << id;
            widget->setFocus();
            QTest::keyClicks(widget, "typed");
            EXPECT_TRUE(d.IsItemModified(id)) << id;
            d.AppendItemText(id, " appended");
            EXPECT_TRUE(d.IsItemModified(id)) << id;
            d.SetItemText(id, "again");
            EXPECT_FALSE(d.IsItemModified(id)) << id;
            EXPECT_EQ("again", d.GetItemText(id)) << id;
        }
    });
}

TEST(ControlsTest, CaretToEndScrollsTheNewestLineIntoView) {
    WithOpenDialog([](ScriptedDialog& d) {
        auto* edit = Widget<QPlainTextEdit>(d, kStatus);
        for (int i = 0; i < 200; ++i) d.AppendItemText(kStatus, "line\r\n");
        d.AppendItemText(kStatus, "newest");
        d.CaretToEnd(kStatus);
        EXPECT_EQ(edit->document()->characterCount() - 1, edit->textCursor().position());
        QScrollBar* bar = edit->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->maximum(), bar->value());
    });
}

TEST(ControlsTest, TextLimitsStopTheUserNotTheProgram) {
    WithOpenDialog([](ScriptedDialog& d) {
        d.SetTextLimit(kLine, 5);
        QTest::keyClicks(d.Host()->ItemWidget(kLine), "abcdefg");
        EXPECT_EQ("abcde", d.GetItemText(kLine));

        d.SetItemText(kStatus, "ab");
        d.SetTextLimit(kStatus, 4);
        QWidget* status = d.Host()->ItemWidget(kStatus);
        d.CaretToEnd(kStatus);
        QTest::keyClicks(status, "cdef");
        EXPECT_EQ("abcd", d.GetItemText(kStatus));
        d.SetItemText(kStatus, "longer than four");
        EXPECT_EQ("longer than four", d.GetItemText(kStatus));
    });
}

TEST(ControlsTest, ProgressPositionsOutsideTheRangeShowAsItsEnds) {
    WithOpenDialog([](ScriptedDialog& d) {
        auto* bar = Widget<QProgressBar>(d, kBar);
        d.SetProgressRange(kBar, 0, 100);
        d.SetProgressPos(kBar, 102);  // the last callback of a download counts its prefix too
        EXPECT_EQ(100, bar->value());
        d.SetProgressPos(kBar, -4);
        EXPECT_EQ(0, bar->value());
        d.SetProgressRange(kBar, 1, 10);
        d.SetProgressPos(kBar, 3);
        EXPECT_EQ(3, bar->value());
        d.SetProgressRange(kBar, 1, 0);  // no files yet
        EXPECT_EQ(1, bar->value());
        EXPECT_EQ(1, bar->maximum());
    });
}

TEST(ControlsTest, StylesAtStartAndStateOperations) {
    WithOpenDialog([](ScriptedDialog& d) {
        EXPECT_FALSE(d.IsItemVisible(kBar));
        d.ShowItem(kBar, true);
        EXPECT_TRUE(d.IsItemVisible(kBar));
        EXPECT_FALSE(d.IsItemEnabled(kDisabledButton));
        d.EnableItem(kDisabledButton, true);
        EXPECT_TRUE(d.IsItemEnabled(kDisabledButton));

        EXPECT_EQ(QLineEdit::Password, Widget<QLineEdit>(d, kPassword)->echoMode());
        d.SetItemText(kPassword, "secret");
        EXPECT_EQ("secret", d.GetItemText(kPassword));

        d.SetCheck(kCheck, true);
        EXPECT_TRUE(d.GetCheck(kCheck));
        EXPECT_TRUE(Widget<QCheckBox>(d, kCheck)->isChecked());

        // Captions are text, never markup; a repeated id finds the first control.
        EXPECT_EQ(Qt::PlainText, Widget<QLabel>(d, kLabel)->textFormat());
        EXPECT_EQ("<b>label</b>", d.GetItemText(kLabel));
        EXPECT_EQ("first", d.GetItemText(-1));

        EXPECT_FALSE(d.HasItem(99));
        d.SetItemText(99, "nothing");
        EXPECT_EQ("", d.GetItemText(99));
    });
}

TEST(ControlsTest, RichEditIsReadOnlyCentredWithEveryLineBreak) {
    WithOpenDialog([](ScriptedDialog& d) {
        d.SetItemText(kRich, "\n\rPlease review the policy.\n\rThen accept it.");
        auto* rich = Widget<QTextEdit>(d, kRich);
        EXPECT_TRUE(rich->isReadOnly());
        EXPECT_EQ(QStringLiteral("\n\nPlease review the policy.\n\nThen accept it."),
                  rich->toPlainText());
        for (QTextBlock b = rich->document()->begin(); b.isValid(); b = b.next())
            EXPECT_EQ(Qt::AlignHCenter, b.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    });
}

TEST(ControlsTest, TitleIconAndCloseBoxFollowTheTemplate) {
    WithOpenDialog([](ScriptedDialog& d) {
        QWidget* window = d.Host()->Window();
        EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
        d.SetTitle("ZEM software update ( v 3.4.0 )");
        EXPECT_EQ(QStringLiteral("ZEM software update ( v 3.4.0 )"), window->windowTitle());
        d.SetIcon(res::kMainFrameIcon);
        const QList<QSize> sizes = window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    });
    platform::DialogTemplate noCloseBox = res::MainDialogTemplate();
    noCloseBox.systemMenu = false;
    WithOpenDialog(
        [](ScriptedDialog& d) {
            EXPECT_FALSE(d.Host()->Window()->windowFlags() & Qt::WindowCloseButtonHint);
        },
        noCloseBox);
}

TEST(ControlsTest, FocusGoesWhereInitialisationPutsIt) {
    test::TestApplication();
    for (bool setByHandler : {false, true}) {
        ScriptedDialog dialog(res::MainDialogTemplate());
        QWidget* focused = nullptr;
        QWidget* expected = nullptr;
        dialog.onInit = [&](ScriptedDialog& d) {
            if (setByHandler) d.SetFocusItem(res::IDC_START_UPDATE);
            expected = d.Host()->ItemWidget(setByHandler ? res::IDC_START_UPDATE : res::IDC_EXIT);
            QTimer::singleShot(0, [&] {
                focused = d.Host()->Window()->focusWidget();
                d.EndDialog(kIdOk);
            });
            return !setByHandler;
        };
        dialog.DoModal();
        EXPECT_EQ(expected, focused) << setByHandler;
    }
}

// Keys and the close box reach the dialog as commands; what ends it is the dialog's choice.
TEST(ControlsTest, KeysAndCloseBoxBecomeCommands) {
    struct Case {
        const char* name;
        std::function<void(ScriptedDialog&)> act;
        std::vector<int> commands;
        int result;
    };
    const std::vector<Case> cases = {
        {"ClickCancel",
         [](ScriptedDialog& d) { Widget<QAbstractButton>(d, kIdCancel)->click(); },
         {kIdCancel},
         kIdCancel},
        {"Escape",
         [](ScriptedDialog& d) { QTest::keyClick(d.Host()->Window(), Qt::Key_Escape); },
         {kIdCancel},
         kIdCancel},
        {"CloseBox",
         [](ScriptedDialog& d) { d.Host()->Window()->close(); },
         {kIdCancel},
         kIdCancel},
        {"EnterInAnEdit",
         [](ScriptedDialog& d) { QTest::keyClick(d.Host()->ItemWidget(kLine), Qt::Key_Return); },
         {kIdOk},
         kIdOk},
        {"EnterWithTheDefaultButtonDisabled",
         [](ScriptedDialog& d) {
             d.EnableItem(kIdOk, false);
             QTest::keyClick(d.Host()->ItemWidget(kLine), Qt::Key_Return);
             QTest::keyClick(d.Host()->Window(), Qt::Key_Escape);
         },
         {kIdCancel},
         kIdCancel},
        {"CheckBoxClick",
         [](ScriptedDialog& d) {
             Widget<QCheckBox>(d, kCheck)->click();
             d.EndDialog(7);
         },
         {kCheck},
         7},
    };
    test::TestApplication();
    for (const Case& c : cases) {
        ScriptedDialog dialog(kAllKinds);
        dialog.onInit = [&](ScriptedDialog& d) {
            QTimer::singleShot(0, [&] { c.act(d); });
            return true;
        };
        EXPECT_EQ(c.result, dialog.DoModal()) << c.name;
        EXPECT_EQ(c.commands, dialog.commands) << c.name;
    }
}

TEST(ControlsTest, CancelThatTheDialogRefusesKeepsItOpen) {
    test::TestApplication();
    ScriptedDialog dialog(kAllKinds);
    bool stillOpen = false;
    dialog.onCommand = [](ScriptedDialog&, int) {};  // ignores every command
    dialog.onInit = [&](ScriptedDialog& d) {
        QTimer::singleShot(0, [&] {
            QTest::keyClick(d.Host()->Window(), Qt::Key_Escape);
            d.Host()->Window()->close();
            QCoreApplication::processEvents();
            stillOpen = d.Host()->Window()->isVisible();
            d.EndDialog(kIdOk);
        });
        return true;
    };
    EXPECT_EQ(kIdOk, dialog.DoModal());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ((std::vector<int>{kIdCancel, kIdCancel}), dialog.commands);
}

}  // namespace
}  // namespace zem::platform
