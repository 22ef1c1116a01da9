#include "platform/core/keystate.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// What a test left posted (the hand-on of keys kept during its evaluations, a deleteLater) runs
// when the test ends, not inside the next one: no test inherits another's keys or windows.
class DrainPostedEvents : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        // A box that opens now has nobody to answer it: it is closed and named, never waited for.
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        const modal::ScopedHook nobody([&name](const modal::Question& q) {
            ADD_FAILURE() << "a box opened after " << name << " ended: "
                          << q.text.toStdString();
            return std::optional<int>(-1);
        });
        for (int round = 0; round < 16; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

// One application object for all tests of a program. Tests run offscreen unless the caller
// chose a platform (test discovery runs the programs without CTest's environment).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainPostedEvents);
    return RUN_ALL_TESTS();
}
