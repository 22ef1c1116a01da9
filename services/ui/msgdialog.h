#pragma once

#include "services/ui/cardflip.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTextEdit;

namespace ComBas {

// A request to the message dialog and its answer.
struct MsgQuery {
    int buttonsMinus1 = 0; // 0, 1 or 2
    QString text;          // rich-text fragment of the text table, user text escaped
    int defaultIndex = 0;  // in: the default button; out: the button pressed, -1 for the close box
    QString caption0;
    QString caption1;
    QString caption2;
    QString title;
    int style = 0; // picture and animation, see msgPictures()
};

// The message dialog: one to three buttons under a rich-text message and an optional picture
// that turns over now and then. Answers 0..2 for the button pressed (Escape presses the last
// one), -1 when the dialog was closed by its close box. Every question asks modal::answer first
// (kind "message"); the dialog shows only when that gives nothing.
int showMsg(const QString& text, const QString& caption0, const QString& caption1,
            const QString& caption2, const QString& title, int buttonsMinus1,
            const QString& defaultText, int style);

// The reason of a message (a rich-text fragment) in plain text, what went wrong first: without
// a heading that repeats the title, and the cause before a heading that names the function
// ("Error while calculating / Error in plot! / zzz is no value of argument 5 ... / Position ..."
// gives "zzz is no value of argument 5 ... - Error in plot! - Position ...").
QString messageReason(const QString& text, const QString& title);

// "AA", "NN", "OO" and "JJ" (any letter case) stand for Cancel, No, OK and Yes in the current
// language; other captions stay.
QString buttonCaption(const QString& caption);

// The captions with a mnemonic on each: a caption without one gets its first letter that no
// other caption uses ("Ja", "Nein" become "&Ja", "&Nein").
QStringList withMnemonics(const QStringList& captions);

// A picture of the message dialog: 1..4 of the first list, 51..54 of the mirrored second list;
// a null pixmap for any other number.
QPixmap msgPicture(int number);

} // namespace ComBas

// The message dialog window. Measures are twips as the window was designed; load() lays it out.
class frmAbf : public QDialog {
    Q_OBJECT
public:
    explicit frmAbf(const ComBas::MsgQuery& query, QWidget* parent = nullptr);
    ~frmAbf() override;

    // Sizes the dialog to its message and the screen, arranges the buttons and centres the
    // window, ready for its modal show.
    void load();
    int answer() const { return query_.defaultIndex; }
    // False when the dialog ended without a button (closed, or rejected by the program).
    bool buttonPressed() const { return pressed_; }

    QPushButton* button(int index) const { return buttons_[index]; }
    QPushButton* cancelButton() const { return buttons_[cancelIndex_]; }
    QTextEdit* messageBox() const { return rTxt_; }
    QLabel* picture() const { return picture_; }
    int messageLines() const { return lines_; }
    double lineHeightTwips() const { return lineHeight_; }
    double labelWidthTwips() const { return labelWidth_; }
    QTimer& turnTimer() { return tM1_; }
    QTimer& stepTimer() { return tM2_; }
    const ComBas::CardFlip* flip() const { return flip_.get(); }

    void onTurnTimer();
    void onStepTimer();

public slots:
    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPicture(int number);
    double placePicture(); // twips width of the picture, 0 without one
    void placeMessage(double left, double widthLimit);
    void placeButtons();
    void pressButton(int index);

    ComBas::MsgQuery query_;
    bool pressed_ = false;
    QPushButton* buttons_[3] = {};
    QTextEdit* rTxt_ = nullptr;
    QLabel* picture_ = nullptr;
    QTimer tM1_;
    QTimer tM2_;
    std::unique_ptr<ComBas::CardFlip> flip_;
    int frontIcon_ = 0;
    int backIcon_ = 0;
    int cancelIndex_ = 0;
    int lines_ = 0;
    double lineHeight_ = 0;
    double labelWidth_ = 0;
    double messageWidth_ = 0;
    double messageHeight_ = 0;
};
