/*
 * Passes each message on to ComBas::showMsg, with two of its texts left empty.
 */
#include "worksheet/dialogmessages.h"

#include "services/ui/msgdialog.h"

void DialogMessages::showMessage(const QString& body, const QString& buttons,
                                 const QString& title, const QString& defaultButton, int style)
{
    ComBas::showMsg(body, buttons, QString(), QString(), title, 0, defaultButton, style);
}
