/*
 * Builds and shows the error box for a failed step. boxKind maps the error number to buttons, icon
 * and the way the prompt is worded; runtimeErrorBox fills the box from that, and showRuntimeError
 * shows it and hands back the answer.
 */
#include "services/runtimeerror.h"

#include "services/texts.h"

#include <algorithm>
#include <initializer_list>

namespace ComBas {
namespace {

enum class Prompt { Unchanged, Composed, FileNotFound };

struct BoxKind {
    SystemBox::Buttons buttons = SystemBox::Buttons::Ok;
    SystemBox::Icon icon = SystemBox::Icon::Critical;
    // Unchanged shows the caller's prompt alone, so action and object name do not appear in the
    // box.
    Prompt prompt = Prompt::Unchanged;
    bool internal = false;
};

bool isOneOf(int number, std::initializer_list<int> numbers)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// The number lists do not overlap, so the order of the tests does not matter. A number in none of
// them, such as 7, gets the defaults of BoxKind: OK, critical icon, prompt unchanged.
BoxKind boxKind(int errorNumber)
{
    using B = SystemBox::Buttons;
    using I = SystemBox::Icon;
    if (isOneOf(errorNumber, {5, 6, 9, 13, 51, 59}))
        return {B::Ok, I::Critical, Prompt::Unchanged, true};
    if (isOneOf(errorNumber, {11, 48, 67, 74, 75, 76, 31036, 31037}))
        return {B::Ok, I::Critical, Prompt::Composed};
    if (isOneOf(errorNumber, {52, 57, 61, 62, 68, 71}))
        return {B::RetryCancel, I::Critical, Prompt::Composed};
    if (errorNumber == 53)
        return {B::RetryCancel, I::Critical, Prompt::FileNotFound};
    if (isOneOf(errorNumber, {55, 58}))
        return {B::RetryCancel, I::Question, Prompt::Composed};
    if (errorNumber == 70)
        return {B::RetryCancel, I::Critical, Prompt::Unchanged};
    if (isOneOf(errorNumber, {460, 461, 481, 485}))
        return {B::Ok, I::Question, Prompt::Unchanged};
    return {};
}

} // namespace

SystemBox runtimeErrorBox(const QString& prompt, int errorNumber, const QString& action,
                          const QString& objectName)
{
    const QString object = objectName.isEmpty() ? QStringLiteral(" ... ") : objectName;
    const BoxKind kind = boxKind(errorNumber);

    SystemBox box;
    box.kind = QStringLiteral("error");
    box.title = kind.internal ? resText(3645) + resText(3900) : resText(3900);
    box.buttons = kind.buttons;
    box.icon = kind.icon;
    // A box that offers Retry defaults to Cancel, so the default answer never repeats the failed
    // step.
    box.defaultAnswer = kind.buttons == SystemBox::Buttons::Ok ? AnswerOk : AnswerCancel;
    switch (kind.prompt) {
    case Prompt::Unchanged:
        box.text = prompt;
        break;
    case Prompt::Composed:
        // The prompt gets its "!" here, so it should come without closing punctuation.
        box.text = resText(3646) + action + resText(3647) + object + u'.' + u'\r' + prompt + u'!';
        break;
    case Prompt::FileNotFound:
        // The caller's prompt is not used for error 53 and may be empty.
        box.text = resText(3648) + object + resText(3649);
        break;
    }
    return box;
}

int showRuntimeError(const QString& prompt, int errorNumber, const QString& action,
                     const QString& objectName)
{
    return showSystemBox(runtimeErrorBox(prompt, errorNumber, action, objectName));
}

} // namespace ComBas
