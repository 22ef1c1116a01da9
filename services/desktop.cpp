/*
 * Answers system boxes by asking modal::answer first and the installed desktop second. Buttons are
 * passed as indexes into two parallel lists, labels and answers, which must keep the same order.
 * The desktop pointer is not owned, so it has to be removed or replaced before its object goes
 * away.
 */
#include "services/desktop.h"

#include "platform/core/keystate.h"

#include <QStringList>

namespace ComBas {
namespace {

Desktop* installed = nullptr;

struct ButtonSet {
    QStringList labels;
    QList<int> answers;
};

ButtonSet buttonSet(SystemBox::Buttons buttons)
{
    if (buttons == SystemBox::Buttons::RetryCancel)
        return {{QStringLiteral("Retry"), QStringLiteral("Cancel")}, {AnswerRetry, AnswerCancel}};
    if (buttons == SystemBox::Buttons::YesNo)
        return {{QStringLiteral("Yes"), QStringLiteral("No")}, {AnswerYes, AnswerNo}};
    return {{QStringLiteral("OK")}, {AnswerOk}};
}

} // namespace

Desktop* desktop()
{
    return installed;
}

void setDesktop(Desktop* desktop)
{
    installed = desktop;
}

int showSystemBox(const SystemBox& box)
{
    const ButtonSet set = buttonSet(box.buttons);
    // A default answer that is not among the buttons gives -1, which qMax turns into the first
    // button.
    const modal::Question question{box.kind, box.title, box.text, set.labels,
                                   int(qMax(qsizetype(0), set.answers.indexOf(box.defaultAnswer)))};
    // For YesNo index 1 becomes AnswerNo (7); an index outside the list gives the default answer.
    if (const std::optional<int> index = modal::answer(question))
        return *index >= 0 && *index < set.answers.size() ? set.answers[*index]
                                                           : box.defaultAnswer;
    return installed ? installed->showBox(box) : box.defaultAnswer;
}

} // namespace ComBas
