#include "engine/enginetext.h"

#include "services/texts.h"

QString engineText(int id, const QStringList& values)
{
    return values.isEmpty() ? ComBas::resText(id) : ComBas::resText(id, values);
}
