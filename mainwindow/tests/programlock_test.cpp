/*
 * Checks who gets the lock on a program folder: the first to ask, nobody else while it is held,
 * and the next one once it is freed or its holder has died. Two QLockFile objects in one process
 * stand for two programs, and a modal hook records and answers the messages.
 */
#include "mainwindow/programlock.h"

#include "platform/core/keystate.h"
#include "services/settings.h"
#include "services/texts.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/testprogramfolder.h"
#include "updater/instancelock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

class ProgramLock : public ::testing::Test {
protected:
    void TearDown() override { ComBas::langOffset = 0; }

    QString lockPath() const { return updater::instanceLockPath(home.path()); }

    TestProgramFolder home;
    std::vector<modal::Question> questions;
    // The lambda writes to questions, so the hook is declared after it and destroyed before it.
    // The answer 0 keeps a message from waiting for a user.
    modal::ScopedHook hook{[this](const modal::Question& q) {
        questions.push_back(q);
        return std::optional<int>(0);
    }};
};

TEST_F(ProgramLock, ASecondProgramOnTheFolderIsToldAndRefused)
{
    QLockFile first(lockPath());
    ASSERT_TRUE(programlock::take(first, home.path()));
    EXPECT_TRUE(questions.empty());

    for (const auto& [language, start] :
         {std::pair{"D", "Der Programmordner "}, std::pair{"E", "The program folder "}}) {
        // The refusal is worded in the language of entry 8, so the entry is written before each
        // attempt.
        ComBas::writeSetting(8, QString::fromLatin1(language));
        questions.clear();
        QLockFile second(lockPath());
        EXPECT_FALSE(programlock::take(second, home.path()));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].text.startsWith(QString::fromUtf8(start) + home.path()))
            << questions[0].text.toStdString();
        EXPECT_EQ(questions[0].title, "Zorvan Pro");
    }

    // Once the first has ended, the next one takes the folder.
    first.unlock();
    questions.clear();
    QLockFile next(lockPath());
    EXPECT_TRUE(programlock::take(next, home.path()));
    EXPECT_TRUE(questions.empty());
}

TEST_F(ProgramLock, TheLockOfAProgramThatDiedIsTakenOver)
{
    // The lines follow QLockFile's own format: process number, program, host. The host must be
    // this machine, since only then can the number be looked up and found dead.
    QFile stale(lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // No process has this number.
    stale.write("2147483647\nZorvan\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    QLockFile lock(lockPath());
    EXPECT_TRUE(programlock::take(lock, home.path()));
    EXPECT_TRUE(questions.empty());
}

} // namespace
