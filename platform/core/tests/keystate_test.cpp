#include "platform/core/keystate.h"

#include <gtest/gtest.h>

#include <vector>

TEST(KeyState, ScriptedEscapePoller)
{
    EXPECT_FALSE(keystate::escapePoller().escapePressed());
    keystate::ScriptedEscapePoller scripted({false, true});
    keystate::setEscapePoller(&scripted);
    // Polls count from 1: the list answers the first two, this adds a press at the fourth, and the
    // others give false.
    scripted.pressAt(4);
    std::vector<bool> answers;
    for (int i = 0; i < 5; ++i)
        answers.push_back(keystate::escapePoller().escapePressed());
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(scripted.polls(), 5);
    keystate::setEscapePoller(nullptr);
    EXPECT_FALSE(keystate::escapePoller().escapePressed());
}

// In an evaluation a press seen once holds until it ends; the outermost scope drops a press
// made before it, a nested one does not, and the next evaluation starts without the stop.
TEST(KeyState, AnEvaluationKeepsTheStopItSaw)
{
    keystate::ScriptedEscapePoller scripted({true, false, true});
    keystate::setEscapePoller(&scripted);
    std::vector<bool> answers;
    {
        keystate::EvaluationScope evaluation; // drops the first press
        answers.push_back(keystate::escapePoller().escapePressed());
        {
            keystate::EvaluationScope nested;
            answers.push_back(keystate::escapePoller().escapePressed()); // a tap, once
        }
        // No poll happens here: the press seen in the nested scope is still held.
        answers.push_back(keystate::escapePoller().escapePressed());
        EXPECT_TRUE(keystate::evaluationStopped());
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));
    // One poll by the outer scope and two by the first two questions; the nested scope made none.
    EXPECT_EQ(scripted.polls(), 3);
    EXPECT_FALSE(keystate::evaluationStopped());
    EXPECT_FALSE(keystate::escapePoller().escapePressed());
    {
        keystate::EvaluationScope next;
        EXPECT_FALSE(keystate::escapePoller().escapePressed());
    }
    keystate::setEscapePoller(nullptr);
}

TEST(KeyState, Clocks)
{
    const qint64 a = keystate::clock().nowMs();
    EXPECT_GE(keystate::clock().nowMs(), a);
    keystate::ManualClock manual(1000);
    keystate::setClock(&manual);
    manual.advance(50);
    EXPECT_EQ(keystate::clock().nowMs(), 1050);
    // A manual clock may also be set backwards.
    manual.set(7);
    EXPECT_EQ(keystate::clock().nowMs(), 7);
    keystate::setClock(nullptr);
    EXPECT_NE(&keystate::clock(), &manual);
}

TEST(KeyState, ModalHook)
{
    const modal::Question q{"error", "Title", "Text", {"Retry", "Cancel"}, 1};
    EXPECT_FALSE(modal::answer(q).has_value());
    {
        std::vector<QString> seen;
        modal::ScopedHook hook([&](const modal::Question& asked) -> std::optional<int> {
            seen.push_back(asked.kind + "|" + asked.buttons.join(","));
            return asked.defaultButton;
        });
        EXPECT_EQ(modal::answer(q), 1);
        {
            // The inner hook hides the outer one even when it gives no answer, so seen gets only
            // two entries.
            modal::ScopedHook inner([](const modal::Question&) { return std::optional<int>(); });
            EXPECT_FALSE(modal::answer(q).has_value());
        }
        // The end of the inner scope brings the outer hook back.
        EXPECT_EQ(modal::answer(q), 1);
        EXPECT_EQ(seen, (std::vector<QString>{"error|Retry,Cancel", "error|Retry,Cancel"}));
    }
    EXPECT_FALSE(modal::answer(q).has_value());
}
