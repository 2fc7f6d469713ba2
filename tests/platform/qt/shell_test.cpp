#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/ui.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/support/sandbox.h"

namespace zem::platform {
namespace {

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
