#include <QApplication>
#include <gtest/gtest.h>

// One application object for all tests of a program. Tests run offscreen unless the caller
// chose a platform (test discovery runs the programs without CTest's environment).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
