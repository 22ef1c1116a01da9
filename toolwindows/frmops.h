#pragma once

#include "services/ui/dialogrecord.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>

class QPushButton;
struct EvalState;
class frmOPs;

// A page of the multi-page dialog: a frame that fills itself from the dialog's working copy of
// the request and reads itself back when OK is pressed.
class OpsPage : public QGroupBox {
public:
    explicit OpsPage(frmOPs& dialog);
    // The page's designed size, twips.
    virtual QSize designSize() const = 0;
    virtual void setupPage(DialogRequest& work) = 0;
    // False keeps the dialog open; the refused field then shows the error colour and has focus.
    virtual bool readPage(DialogRequest& work) = 0;

    // Places a control by its design measures in twips.
    static void placeTwips(QWidget* w, int left, int top, int width, int height);

protected:
    frmOPs& dialog_;
};

// A one-line text field of the dialog (txtS): it selects its text when it gets the focus,
// Escape puts that text back, the other decimal separator types the system's one, a few
// characters are refused (the shortcut field takes name characters only), and a field left
// empty gets its earlier text back.
class OpsField : public QLineEdit {
public:
    enum class Kind { Value, PageZero, Shortcut };
    OpsField(frmOPs& dialog, Kind kind, QWidget* parent);

    void showError();
    bool showsError() const { return error_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearError();

    frmOPs& dialog_;
    Kind kind_;
    bool error_ = false;
};

// The multi-page input dialog. A caller fills ComBas::dialogRecord, sets its mode to the page,
// calls showModal() and reads the answer back unless ComBas::dialogCancelled is set. The dialog
// works on a copy and writes the record back only on a valid OK.
class frmOPs : public QDialog {
    Q_OBJECT
public:
    using PageFactory = std::function<OpsPage*(frmOPs& dialog)>;
    // Pages other than 0 and 17 come from the windows that own them; an empty factory removes one.
    static void registerPage(int mode, PageFactory factory);

    // Evaluates the formula of a value field: the result text, or nothing after a failure that
    // the evaluator has reported to the user.
    using FieldEvaluator = std::function<std::optional<QString>(const QString& formula)>;
    static void setFieldEvaluator(FieldEvaluator evaluator);
    static const FieldEvaluator& fieldEvaluator();
    // The engine's evaluation of dialog fields (evalWithVars, its message shown).
    static FieldEvaluator engineEvaluator(EvalState& state);

    // One request: load, ask modal::answer (kind "dialog": 0 presses OK, anything else
    // cancels), else show modally.
    static void showModal();
    // Makes showModal() the runner of ComBas::showDialogRecord().
    static void installAsDialogRunner();

    explicit frmOPs(QWidget* parent = nullptr);
    ~frmOPs() override;

    // The Load handler up to the fade: working copy, captions, layout, page set-up.
    void prepare();

    DialogRequest& workingCopy() { return work_; }
    OpsPage* page() const { return page_; }
    QPushButton* okButton() const { return cmdUeber_; }
    QPushButton* cancelButton() const { return cmdZurueck_; }
    QTimer& focusTimer() { return tmrSetFoc_; }
    // "c" and n: once the window is visible the focus goes to the combo box cmbS(n).
    void setFocusTag(const QString& tag) { focusTag_ = tag; }
    QString& focusText() { return focusText_; }
    void taskCom(qint32 iVal);

    void okClicked();
    void cancelClicked();
    void onFocusTimer();

public slots:
    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutPage();

    DialogRequest work_;
    OpsPage* page_ = nullptr;
    QPushButton* cmdUeber_ = nullptr;
    QPushButton* cmdZurueck_ = nullptr;
    QTimer tmrSetFoc_;
    QString focusTag_;
    QString focusText_;
    bool closingByProgram_ = false;
};
