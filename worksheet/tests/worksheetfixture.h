#pragma once

#include "worksheet/crlfpositions.h"
#include "worksheet/worksheeteditor.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "functions/functioncall.h"
#include "functions/functionlibrary.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"
#include "tests/support/qstringprinter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The messages the worksheet would show.
class RecordedMessages : public MessageDisplay {
public:
    struct Shown {
        QString body;
        QString title;
        int style = 0;
    };
    void showMessage(const QString& body, const QString& buttons, const QString& title,
                     const QString&, int style) override
    {
        EXPECT_EQ(buttons, "OO");
        shown.push_back({body, title, style});
        if (onShow)
            onShow();
    }
    std::vector<Shown> shown;
    std::function<void()> onShow; // runs while the message is open
};

// A worksheet editor on a fresh evaluation state with the real function library (plus the
// test's own built-ins), English texts, "." as the system's decimal separator, radians.
class WorksheetTest : public ::testing::Test {
protected:
    explicit WorksheetTest(std::vector<ExtraFunction> extras = {})
        : library(std::move(extras)), editor(state)
    {
        ComBas::langOffset = 3000;
        ComBas::numberDisplay() = {};
        rt::setLocale(QLocale::c());
        modParser::initParser(state, 8);
        library.addExtrasTo(state.tables);
        state.dispatcher = &library;
        state.messages = &messages;
    }
    ~WorksheetTest() override
    {
        ComBas::langOffset = 0;
        ComBas::numberDisplay() = {};
    }

    // Types text as key presses, character by character.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            const int key = c.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&editor, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&editor, &release);
        }
    }

    // Presses a key, then lets the editor handle the keys the press queued.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&editor, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&editor, &up);
        QCoreApplication::sendPostedEvents(&editor);
    }
    void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(Qt::Key_Return, modifiers, QStringLiteral("\r"));
    }

    // The worksheet holds text (lines joined by CR LF) with the caret at pos.
    void setText(const QString& text, int pos)
    {
        editor.setPlainText(QString(text).replace("\r\n", "\n"));
        crlf::placeCaret(editor, pos);
    }
    QString text() const { return crlf::text(*editor.document()); }
    int caret() const { return crlf::selection(editor).start; }

    // The worksheet's text after typing the line on an empty sheet and pressing Enter.
    QString evaluated(const QString& line)
    {
        editor.clear();
        type(line);
        enter();
        return text();
    }

    EvalState state;
    FunctionLibrary library;
    RecordedMessages messages;
    WorksheetEditor editor;
};
