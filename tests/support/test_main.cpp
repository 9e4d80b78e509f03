// Runs GoogleTest inside a Qt application so that tests can use the main thread's event loop.
// Widget tests (QUORVEL_GUI_TEST=1 in the environment or argv "--gui") get a QApplication on the
// offscreen platform.
#include "platform/ApplicationStyle.h"
#include "platform/ProgramEnd.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>

#include <cstring>
#include <memory>

namespace {

// A test that ends an event loop as the program does at its end (a quit through exec()) ends the
// program for good (waiting posts released, calls refused); every later test starts as a fresh
// process would.
class FreshPostingPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { platform::resetProgramEndForTests(); }
};

// Screenshots show the windows in the session's language, as the program would: its strings table
// and Qt's own, from the build's resources.
void installScreenshotTranslations(QCoreApplication& application)
{
    const QString binary = qEnvironmentVariable(
        "QUORVEL_TEST_BINARY_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    auto* qt = new QTranslator(&application);
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    auto* ours = new QTranslator(&application);
    if (ours->load(QLocale(), QStringLiteral("quorvel"), QStringLiteral("_"),
                   binary + QStringLiteral("/resources/translations")))
        QCoreApplication::installTranslator(ours);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    bool gui = qEnvironmentVariableIsSet("QUORVEL_GUI_TEST");
    for (int i = 1; i < argc; ++i)
        gui = gui || std::strcmp(argv[i], "--gui") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        // Screenshots in a dark desktop palette: the windows' named colours must read on both.
        const bool darkPalette = qEnvironmentVariable("QUORVEL_SCREENSHOT_PALETTE") == QLatin1String("dark");
        if (darkPalette)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // The program's own style, as main() installs it.
        platform::installApplicationStyle();
        if (darkPalette) {
            QPalette dark;
            dark.setColor(QPalette::Window, QColor(45, 45, 48));
            dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
            dark.setColor(QPalette::Base, QColor(30, 30, 32));
            dark.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
            dark.setColor(QPalette::Text, QColor(230, 230, 230));
            dark.setColor(QPalette::Button, QColor(55, 55, 58));
            dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
            dark.setColor(QPalette::Highlight, QColor(53, 132, 228));
            dark.setColor(QPalette::HighlightedText, Qt::white);
            dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
            dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
            dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
            dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
            QApplication::setPalette(dark);
        }
        if (!qEnvironmentVariableIsEmpty("QUORVEL_SCREENSHOT_DIR"))
            installScreenshotTranslations(*app);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPostingPerTest);
    return RUN_ALL_TESTS();
}
