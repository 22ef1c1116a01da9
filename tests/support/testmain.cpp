#include <QApplication>
#include <gtest/gtest.h>

// One application object for all tests of a program; QT_QPA_PLATFORM=offscreen in CTest.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
