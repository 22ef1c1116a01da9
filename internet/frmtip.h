#pragma once

#include "internet/mailrelay.h"

#include "internet/reports.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace frmTip {

// Where the usage report's facts come from; the main window installs it when it loads.
using UsageSource = std::function<UsageFacts()>;
void setUsageSource(UsageSource source);
// The usage report of the running program; facts left empty without a source.
QString usageReport();

// The feedback and report window in one of four modes: "EF" a feedback mail, "EB" a bug report
// (the mail modes), "SYS" the usage and system report and "units" the list of units (the report
// modes). The mode is fixed when the form is made; letter case does not count.
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(const QString& mode, QWidget* parent = nullptr);
    ~Form() override;

    // Shows the form for the mode modally and returns when it has closed. A modal::answer of
    // kind "tip" stands in for the user: 0 presses cmdOK and waits for the relay's answer, 1
    // presses cmdNext.
    static void showModal(const QString& mode, QWidget* parent = nullptr);

    bool isMailMode() const { return mail_; }
    // The most characters each one-line field holds.
    qsizetype fieldBound() const { return fieldBound_; }
    QString recipientAddress() const { return recipientAddress_; }

    // Report modes: closes. Mail modes: checks name and address, stores the address and sends
    // the mail with the usage report; the form takes input meanwhile and closes when the relay
    // has taken the mail. Closing the form abandons a send.
    void cmdOK_Click();
    bool sending() const { return !send_.isNull(); }
    void cmdNext_Click();   // closes without sending
    void command1_Click();  // the recipient address to the clipboard
    void label3_Click();    // a new mail to the recipient in the desktop's mail program
    void lblReport_LinkClick(); // shows the usage report that goes with the mail

    QWidget* picEmail() const { return picEmail_; }
    QLabel* label1(int index) const { return label1_[index]; }
    QLabel* label2() const { return label2_; }
    QLabel* label3() const { return label3_; }
    QPushButton* command1() const { return command1_; }
    QLineEdit* txtT(int index) const { return txtT_[index]; }
    QPlainTextEdit* rBM() const { return rBM_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdNext() const { return cmdNext_; }
    QLabel* lblReport() const { return lblReport_; }

public slots:
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void load();
    void setUpMail(bool bugReport);
    void showReport(const QString& text, int caption);
    // What the user typed into the mail's fields.
    struct Typed {
        QString name, address, subject, comment;
    };
    Typed typed() const;
    // How much of the usage report goes with a mail: all of it, the first entries of its
    // work-space list, or none (noReport).
    static constexpr qsizetype wholeReport = std::numeric_limits<qsizetype>::max();
    static constexpr qsizetype noReport = -1;
    QString mailBody(const QString& comment, const UsageFacts& facts, qsizetype report) const;
    // The mail as the relay is sent it.
    ComBas::FeedbackMail mail(const Typed& typed, const UsageFacts& facts, qsizetype report) const;
    static bool fits(const ComBas::FeedbackMail& mail);
    // The most of the usage report that leaves the mail within the relay's bound: the report
    // gives way before anything the user wrote; nothing when the mail is too long without it.
    std::optional<qsizetype> reportRoom(const Typed& typed, const UsageFacts& facts) const;
    void tellTooLong(const Typed& typed, const UsageFacts& facts);
    // The label of a one-line field without its colon.
    static QString fieldLabel(int field);
    QString reportNote() const;
    void send(const Typed& typed, const UsageFacts& facts, qsizetype report);
    void sendDone(ComBas::RelayAnswer answer, const Typed& typed, const UsageFacts& facts);
    // A one-line field the user has edited beyond its bound: cut to it, and said.
    void keepBound(int field);
    void message(int text);
    // The first one-line field (name, address, subject) holding a line break or another
    // control character; none when all are one line.
    int firstMultiLine() const;
    // The first field (name, address, subject, comment) holding characters the relay cannot
    // carry, and those characters; no field when all can be sent.
    std::pair<QWidget*, QString> firstUncarried() const;
    void place(QWidget* control, int left, int top, int width, int height);

    QString mode_;
    bool mail_ = false;
    bool relaySetUp_ = true;
    bool closed_ = false;
    QPointer<QObject> send_; // the send under way
    QString recipientAddress_;
    qsizetype fieldBound_ = 0;
    QWidget* picEmail_ = nullptr;
    QLabel* label1_[4] = {};
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QPushButton* command1_ = nullptr;
    QLineEdit* txtT_[3] = {};
    QPlainTextEdit* rBM_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QLabel* lblReport_ = nullptr;
};

} // namespace frmTip
