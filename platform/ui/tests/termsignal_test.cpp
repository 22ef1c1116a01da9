/*
 * Raises each of four termination signals against a live TerminationSignal and checks that one
 * request arrives, and not before the event loop runs.
 */
#include "platform/ui/termsignal.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <csignal>

#include <gtest/gtest.h>

namespace {

TEST(TerminationSignal, EachEndSignalBecomesOneRequestOnTheEventLoop)
{
    TerminationSignal term;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        QSignalSpy spy(&term, &TerminationSignal::requested);
        ASSERT_EQ(std::raise(signal), 0); // handled: the test goes on
        EXPECT_EQ(spy.count(), 0);        // nothing happens inside the handler
        // Bounded, so a request that never comes fails the test instead of hanging it.
        for (int i = 0; i < 100 && spy.isEmpty(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(spy.count(), 1) << signal;
    }
}

} // namespace
