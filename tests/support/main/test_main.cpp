// Runs GoogleTest inside a Qt application so that tests can use the main thread's event loop.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#ifdef QUORVEL_GUI_TEST
#include <QtWidgets/QApplication>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QUORVEL_GUI_TEST
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
