/*
 * Builds the progress line from a kept task text and the latest percentage, and hands it to the
 * panel function, if one is set.
 */
#include "services/progress.h"

#include "platform/core/runtime.h"
#include "services/texts.h"

void ProgressText::showProgress(const QString& text, int percentMode, bool reset)
{
    if (reset) {
        task_.clear();
        percent_.clear();
    }
    if (text.isEmpty())
        return;
    QString line = text;
    if (task_.isEmpty() && percentMode) {
        task_ = text;
    } else if (percentMode && rt::isNumeric(text)) {
        // With the task "Solving %" kept, the text "40" gives "Solving 40%"; a text that is not
        // numeric is shown itself and leaves the task kept.
        percent_ = text;
        line = task_;
        line.replace(QLatin1Char('%'), percent_ + QLatin1Char('%'));
    }
    // Only running work can be cancelled: a text outside percent mode reports finished work.
    write(percentMode ? line + ComBas::resText(3342) : line);
}

void ProgressText::clearHint()
{
    write(QString());
}

void ProgressText::write(const QString& text)
{
    shown_ = text;
    if (panel_)
        panel_(text);
}
