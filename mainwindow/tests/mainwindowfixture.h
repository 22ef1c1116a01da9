#pragma once

#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/dialogrecord.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include "platform/ui/rtfreader.h"

#include <QFile>
#include <QTest>
#include <QTextDocument>

#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The plain text of a rich-text file, empty when it cannot be read.
inline QString rtfFilePlainText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextDocument document;
    rtf::readBytes(file.readAll(), document);
    return document.toPlainText();
}

// A program folder of its own with the installed settings, German texts, no window effects, a
// hook that records every modal question and answers it, and a program end that only counts.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ComBas::writeSetting(7, QString()); // no update question unless a test asks for it
        // A German desktop: a first start keeps the German texts.
        qunsetenv("LC_MESSAGES");
        qputenv("LC_ALL", "C.UTF-8");
        qputenv("LANG", "de_DE.UTF-8");
        ComBas::langOffset = 0;
        ComBas::numberDisplay() = {};
        ComBas::appWindows().reset();
        ComBas::dialogCancelled = false; // another test's dialog may have set it
        ComBas::dockedFlags() = {};
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::windowAlpha = 0;
        modSpecialEffects::setOpacitySetter([this](QWidget* w, int alpha) { opacity[w] = alpha; });
        hook_ = std::make_unique<modal::ScopedHook>([this](const modal::Question& q) {
            questions.push_back(q);
            return std::optional<int>(answer(q));
        });
        frmZorv::setProgramEnd([this] { ++programEnds; });
    }

    void TearDown() override
    {
        main.reset();
        hook_.reset();
        modal::setProgramEnding(false);
        frmZorv::setProgramEnd(nullptr);
        frmZorv::setClock(nullptr);
        modSpecialEffects::setOpacitySetter(nullptr);
        modSpecialEffects::effectsOn = false;
        modSpecialEffects::windowAlpha = 0;
        ComBas::appWindows().reset();
        ComBas::langOffset = 0;
        ComBas::numberDisplay() = {};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString home() const { return home_.path(); }

    // Creates the main window and runs its start-up; clock() gives the date and time it reads.
    frmZorv& load()
    {
        main = std::make_unique<frmZorv>();
        main->setClock([this] { return now; });
        main->load();
        return *main;
    }

    // The loaded main window shown and active, its sheet empty and holding the keys.
    frmZorv& loadWithTheKeysInAnEmptySheet()
    {
        frmZorv& w = load();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.txtF()->setPlainText(QString());
        w.txtF()->setFocus();
        return w;
    }

    // Questions asked so far whose title is title.
    std::vector<modal::Question> asked(const QString& title) const
    {
        std::vector<modal::Question> found;
        for (const modal::Question& q : questions)
            if (q.title == title)
                found.push_back(q);
        return found;
    }

    static QString field(int entry, int index)
    {
        return ComBas::recField(index, ComBas::readSetting(entry));
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<frmZorv> main;
    std::vector<modal::Question> questions;
    std::function<int(const modal::Question&)> answer = [](const modal::Question&) { return 0; };
    std::map<QWidget*, int> opacity;
    int programEnds = 0;
    double now = 0.5; // small, so that seconds of use come out exact

private:
    TestProgramFolder home_;
    std::unique_ptr<modal::ScopedHook> hook_;
};

// True when the keypad's layout holds a key with this caption.
inline bool keypadHasKey(const frmKeyBoard& pad, const QString& caption)
{
    for (int i = 1; i <= pad.keyCount(); ++i)
        if (pad.key(i).caption == caption)
            return true;
    return false;
}

// A rich-text file whose plain text is text.
inline QByteArray richText(const QByteArray& text)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0 " + text + "\\par}";
}
