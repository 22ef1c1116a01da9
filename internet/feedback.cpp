#include "internet/feedback.h"

#include "services/paths.h"

namespace ComBas {

QString feedbackMailAddress()
{
    return QStringLiteral("feedback@example.org");
}

void showFeedbackForm()
{
    openDocument(QStringLiteral("mailto:") + feedbackMailAddress());
}

} // namespace ComBas
