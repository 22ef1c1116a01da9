#include "services/ui/altletters.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A dialog with fields and mnemonics as the program's dialogs have them.
struct FieldsDialog {
    QDialog dialog;
    QLineEdit* name = new QLineEdit;
    QLineEdit* value = new QLineEdit;
    QComboBox* format = new QComboBox;
    QSpinBox* count = new QSpinBox;
    QPushButton* apply = new QPushButton(QStringLiteral("&Anwenden"));
    int applied = 0;

    FieldsDialog()
    {
        auto* form = new QFormLayout(&dialog);
        auto* nameLabel = new QLabel(QStringLiteral("&Name:"));
        nameLabel->setBuddy(name);
        auto* valueLabel = new QLabel(QStringLiteral("&Wert:"));
        valueLabel->setBuddy(value);
        format->setEditable(true);
        form->addRow(nameLabel, name);
        form->addRow(valueLabel, value);
        form->addRow(QStringLiteral("Format"), format);
        form->addRow(QStringLiteral("Anzahl"), count);
        form->addRow(apply);
        QObject::connect(apply, &QPushButton::clicked, &dialog, [this] { ++applied; });
    }
};

// A key as the window system hands it on: to the window, whose focus widget gets it.
void typeKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text)
{
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, key, mods, text);
    qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, key, mods, text);
}

// Alt and a letter in a dialog's field triggers the mnemonic of that letter (a label's buddy
// takes the focus, a button is clicked) or does nothing; it never writes the letter, in a line
// edit, an editable combo box or a spin box. AltGr characters, which come without Alt (or with
// Ctrl and Alt together), and plain keys are typed.
TEST(AltLetters, AltAndALetterInADialogFieldIsAMnemonicNeverText)
{
    ComBas::keepAltLettersOutOfLineEdits();
    ComBas::keepAltLettersOutOfLineEdits(); // once is enough
    FieldsDialog d;
    d.dialog.show();
    QApplication::setActiveWindow(&d.dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));

    const Qt::KeyboardModifiers alt = Qt::AltModifier, altGr = Qt::GroupSwitchModifier,
                                ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const struct {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        QString typed;     // what the focused field holds afterwards
        QWidget* focusAfter;
    } rows[] = {
        {d.name, Qt::Key_Q, alt, u"q"_qs, u""_qs, d.name},            // no mnemonic: nothing
        {d.name, Qt::Key_Q, alt | Qt::ShiftModifier, u"Q"_qs, u""_qs, d.name},
        {d.name, Qt::Key_7, alt, u"7"_qs, u""_qs, d.name},
        {d.name, Qt::Key_W, alt, u"w"_qs, u""_qs, d.value},           // the label's buddy
        {d.value, Qt::Key_N, alt, u"n"_qs, u""_qs, d.name},
        {d.format, Qt::Key_Z, alt, u"z"_qs, u""_qs, d.format},
        {d.count, Qt::Key_X, alt, u"x"_qs, u"0"_qs, d.count},
        {d.name, Qt::Key_At, altGr, u"@"_qs, u"@"_qs, d.name},          // AltGr+Q
        {d.name, Qt::Key_At, Qt::NoModifier, u"@"_qs, u"@"_qs, d.name},
        {d.name, Qt::Key_E, altGr, /* AltGr+E */ u"€"_qs, u"€"_qs, d.name},
        {d.name, Qt::Key_BraceLeft, ctrlAlt, u"{"_qs, u"{"_qs, d.name}, // AltGr as Ctrl+Alt
        {d.name, Qt::Key_BracketLeft, altGr, u"["_qs, u"["_qs, d.name},
        {d.name, Qt::Key_BracketRight, ctrlAlt, u"]"_qs, u"]"_qs, d.name},
        {d.name, Qt::Key_BraceRight, altGr, u"}"_qs, u"}"_qs, d.name},
        {d.name, Qt::Key_Backslash, altGr, u"\\"_qs, u"\\"_qs, d.name},
        {d.format, Qt::Key_At, altGr, u"@"_qs, u"@"_qs, d.format},
        {d.name, Qt::Key_Q, Qt::NoModifier, u"q"_qs, u"q"_qs, d.name},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString() + " " + std::to_string(int(row.mods)));
        d.name->clear();
        d.value->clear();
        d.format->lineEdit()->clear();
        d.count->setValue(0);
        row.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), row.focus);
        typeKey(&d.dialog, row.key, row.mods, row.text);
        const QString held = row.focus == d.count    ? d.count->text()
                             : row.focus == d.format ? d.format->currentText()
                                                     : qobject_cast<QLineEdit*>(row.focus)->text();
        EXPECT_EQ(held, row.typed);
        for (QLineEdit* other : {d.name, d.value, d.format->lineEdit()}) {
            if (other != row.focus && !(row.focus == d.format && other == d.format->lineEdit())) {
                EXPECT_EQ(other->text(), QString());
            }
        }
        EXPECT_EQ(QApplication::focusWidget(), row.focusAfter);
    }

    // The button's letter clicks it.
    d.name->clear();
    d.name->setFocus();
    typeKey(&d.dialog, Qt::Key_A, alt, u"a"_qs);
    EXPECT_TRUE(QTest::qWaitFor([&d] { return d.applied == 1; }, 5000)); // the click is animated
    EXPECT_EQ(d.name->text(), QString());
}

} // namespace
