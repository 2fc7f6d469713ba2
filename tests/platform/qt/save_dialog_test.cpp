#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/system.h"
#include "platform/ui.h"
#include "platform/ui/qt/save_filter.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

using test::TopModalWidget;
using test::WhileModal;

TEST(SaveFilterTest, WindowsFiltersBecomeQtFilters) {
    struct Case {
        const char* windows;
        const char* qt;
    };
    const Case cases[] = {
        {"PDF Document (*.pdf)|*.pdf||", "PDF Document (*.pdf)"},
        {"Logs|*.txt;*.log||", "Logs (*.txt *.log)"},
        {"A (*.a)|*.a|B|*.b||", "A (*.a);;B (*.b)"},
        {"", ""},
        {"Only a description|", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.qt), qt::QtFilterFromWindows(c.windows)) << c.windows;
}

class SaveDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { test::TestApplication(); }

    // Runs the dialog from a worker, as the manual download does, and lets `act` answer it.
    std::optional<std::string> RunFromWorker(const SaveFileRequest& request) {
        std::optional<std::string> chosen;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            chosen = ShowSaveDialog(request);
            done = true;
        });
        EXPECT_TRUE(
            test::ProcessEventsUntil([&] { return done.load(); }, std::chrono::seconds(20)));
        worker.join();
        return chosen;
    }

    test::CardSandbox card_;
};

SaveFileRequest ManualRequest() {
    return {.defaultName = "manual.pdf",
            .filter = "PDF Document (*.pdf)|*.pdf||",
            .defaultExtension = "pdf"};
}

TEST_F(SaveDialogTest, OffersNameAndFilterAndAsksBeforeOverwriting) {
    card_.Write("manual.pdf", "old");
    const std::string cwdBefore = CurrentDirectory();
    QStringList filters;
    QStringList offered;
    bool askedToReplace = false;
    bool accepted = false;
    WhileModal([&] {
        QWidget* top = TopModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && !accepted) {
            filters = dialog->nameFilters();
            offered = dialog->selectedFiles();
            accepted = true;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return false;
        }
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            askedToReplace = true;
            box->button(QMessageBox::Yes)->click();
            return true;
        }
        return false;
    });
    std::optional<std::string> chosen = RunFromWorker(ManualRequest());

    EXPECT_EQ(QStringList{QStringLiteral("PDF Document (*.pdf)")}, filters);
    ASSERT_EQ(1, offered.size());
    EXPECT_EQ((card_.Root() / "manual.pdf").string(), offered[0].toStdString());
    EXPECT_TRUE(askedToReplace);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ((card_.Root() / "manual.pdf").string(), *chosen);
    EXPECT_EQ(cwdBefore, CurrentDirectory());
}

// The dialog opens in the folder asked for (the manual job asks for Documents), not in the
// working directory, which is the card.
TEST_F(SaveDialogTest, OpensInTheInitialFolder) {
    card_.Write("Documents/keep.txt", "x");
    const std::string documents = (card_.Root() / "Documents").string();
    QString opened;
    WhileModal([&] {
        auto* dialog = qobject_cast<QFileDialog*>(TopModalWidget());
        if (!dialog) return false;
        opened = dialog->directory().absolutePath();
        dialog->reject();
        return true;
    });
    SaveFileRequest request = ManualRequest();
    request.initialFolder = documents;
    EXPECT_FALSE(RunFromWorker(request).has_value());
    EXPECT_EQ(QString::fromStdString(documents), opened);
    EXPECT_FALSE(platform::UserDocumentsFolder().empty());
}

TEST_F(SaveDialogTest, ANameWithoutExtensionGetsTheDefaultOne) {
    WhileModal([] {
        auto* dialog = qobject_cast<QFileDialog*>(TopModalWidget());
        if (!dialog) return false;
        dialog->selectFile(QStringLiteral("handbook"));  // as the user types it
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    std::optional<std::string> chosen = RunFromWorker(ManualRequest());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ((card_.Root() / "handbook.pdf").string(), *chosen);
}

TEST_F(SaveDialogTest, CancelGivesNothing) {
    WhileModal([] {
        auto* dialog = qobject_cast<QFileDialog*>(TopModalWidget());
        if (!dialog) return false;
        dialog->reject();
        return true;
    });
    EXPECT_FALSE(RunFromWorker(ManualRequest()).has_value());
}

}  // namespace
}  // namespace zem::platform
