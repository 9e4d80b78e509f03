// Runs GoogleTest inside a Qt application so that tests can use the main thread's event loop.
// Widget tests (QUORVEL_GUI_TEST=1 in the environment or argv "--gui") get a QApplication on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

#include <cstring>
#include <memory>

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
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
