// RunApplication makes the application itself, so it has a test program of its own.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/ui.h"

namespace zem::platform {
namespace {

TEST(RunApplicationTest, HandsEveryArgumentToTheInstanceOnTheWindowThread) {
    char name[] = "zem.exe", batch[] = "/b", reverse[] = "-reverse", file[] = "file name.txt";
    char* argv[] = {name, batch, reverse, file, nullptr};
    std::vector<std::string> received;
    bool onUiThread = false;
    QString applicationName;
    Qt::LayoutDirection direction = Qt::RightToLeft;
    const int code = RunApplication(4, argv, [&](const std::vector<std::string>& arguments) {
        received = arguments;
        onUiThread = IsUiThread();
        applicationName = QCoreApplication::applicationName();
        direction = QGuiApplication::layoutDirection();
    });
    EXPECT_EQ(0, code);
    EXPECT_EQ((std::vector<std::string>{"/b", "-reverse", "file name.txt"}), received);
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(QStringLiteral("ZEM"), applicationName);
    EXPECT_EQ(Qt::LeftToRight, direction);  // Qt's own switches are not taken
    EXPECT_EQ(nullptr, QCoreApplication::instance());
}

}  // namespace
}  // namespace zem::platform
