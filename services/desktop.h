#pragma once

#include <QString>

class QUrl;

// What the services need of the desktop: the system message box and the system's handler for
// documents and web addresses. The window layer installs the real one; without it boxes answer
// their default and nothing is opened.
namespace ComBas {

// Answers of a system box.
enum BoxAnswer : int { AnswerOk = 1, AnswerCancel = 2, AnswerAbort = 3, AnswerRetry = 4,
                       AnswerIgnore = 5, AnswerYes = 6, AnswerNo = 7 };

// A system message box.
struct SystemBox {
    enum class Buttons { Ok, RetryCancel, YesNo };
    enum class Icon { Critical, Question, Information };

    QString kind; // the kind of modal question it is ("error", "message")
    QString title;
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Critical;
    int defaultAnswer = AnswerOk;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // Shows the box modally and returns the answer.
    virtual int showBox(const SystemBox& box) = 0;
    // Opens a file or web address with its handler; false when that failed.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The installed desktop, or nullptr.
Desktop* desktop();
// Installs a desktop the caller keeps alive; nullptr removes it.
void setDesktop(Desktop* desktop);

// Asks modal::answer first (the answer there is the index of the button: "OK", or "Retry" and
// "Cancel", or "Yes" and "No"), then the installed desktop; without either the default answer.
int showSystemBox(const SystemBox& box);

} // namespace ComBas
