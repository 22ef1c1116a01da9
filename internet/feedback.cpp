/*
 * Supplies the two fixed mail addresses and opens the info window by handing the mode to
 * frmTip::Form.
 */
#include "internet/feedback.h"

#include "internet/frmtip.h"

namespace ComBas {

QString feedbackMailAddress()
{
    return QStringLiteral("feedback@example.org");
}

QString supportMailAddress()
{
    return QStringLiteral("support@example.org");
}

void showInfoWindow(const QString& mode)
{
    frmTip::Form::showModal(mode);
}

} // namespace ComBas
