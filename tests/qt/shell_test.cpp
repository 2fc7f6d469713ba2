#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/ui.h"
#include "tests/qt/qt_test_support.h"
#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

TEST(StartProgramTest, StartsTheCardFileWithItsArgumentsInTheWorkingDirectory) {
    test::CardSandbox card;
    card.Write("Support/updater/child.sh",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp\npwd > cwd.tmp\n"
               "mv args.tmp args.txt\nmv cwd.tmp cwd.txt\n");
    ASSERT_TRUE(SetExecutable("Support\\updater\\child.sh"));

    EXPECT_TRUE(StartProgram("Support\\updater\\child.sh", {"/e", "two words"}));
    ASSERT_TRUE(test::WaitFor([&] { return card.Exists("args.txt") && card.Exists("cwd.txt"); }));
    EXPECT_EQ("/e\ntwo words\n", card.Read("args.txt"));
    EXPECT_EQ(card.Root().string() + "\n", card.Read("cwd.txt"));
}

// A bare name means the file in the working directory; the search path is never used.
TEST(StartProgramTest, RefusesNamesThatAreNoFileInTheWorkingDirectory) {
    test::CardSandbox card;
    EXPECT_FALSE(StartProgram("sh", {"-c", "touch ran"}));
    EXPECT_FALSE(StartProgram("missing.exe", {}));
    EXPECT_FALSE(StartProgram("Support", {}));  // a folder
    card.Write("Support/readme.txt", "");
    EXPECT_FALSE(card.Exists("ran"));
}

class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void Open(const QUrl& url) { opened << url; }
};

TEST(ShellOpenTest, OpensUrlsAsGivenAndCardPathsAsAbsoluteFiles) {
    test::TestApplication();
    test::CardSandbox card;
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");

    EXPECT_TRUE(ShellOpen("docs\\user manual.pdf"));
    EXPECT_TRUE(ShellOpen("/tmp/ORVANTEK_ZEM_3.4.0/privacy_policy.html"));
    EXPECT_TRUE(ShellOpen("http://127.0.0.1:8470/priv-policy/usr-reg/en/"));

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(3, recorder.opened.size());
    EXPECT_EQ(QUrl::fromLocalFile(
                  QString::fromStdString((card.Root() / "docs/user manual.pdf").string())),
              recorder.opened[0]);
    EXPECT_EQ(QUrl::fromLocalFile(QStringLiteral("/tmp/ORVANTEK_ZEM_3.4.0/privacy_policy.html")),
              recorder.opened[1]);
    EXPECT_EQ(QUrl(QStringLiteral("http://127.0.0.1:8470/priv-policy/usr-reg/en/")),
              recorder.opened[2]);
}

}  // namespace
}  // namespace zem::platform

#include "shell_test.moc"
