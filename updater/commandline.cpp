/*
 * Turns the update assistant's command line into an order and makes random names. The arguments
 * are first joined back into one text, because a field may contain spaces, then split at the field
 * separator; an order comes out only if the update number passes its checks.
 */
#include "updater/commandline.h"

#include "services/settings.h"

#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace updater {

QString commandLineText(const QStringList& arguments)
{
    return arguments.mid(1).join(u' ').trimmed();
}

std::optional<UpdateOrder> parseOrder(const QString& commandLine)
{
    const QString line = commandLine.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    const QStringList fields = line.split(ComBas::fieldSep);
    if (fields.size() < 5)
        return std::nullopt;
    const QString number = fields[4].trimmed();
    // Ten digits are enough for 2147483647 and cannot overflow the 64-bit conversion below.
    if (number.isEmpty() || number.size() > 10
        || !std::all_of(number.begin(), number.end(),
                        [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 value = number.toLongLong();
    if (value <= 0 || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    UpdateOrder order;
    order.version = fields[0];
    order.productName = fields[1];
    order.userName = fields[2];
    // Written anew from the value, which drops leading zeros: "0042" becomes "42".
    order.updateNumber = QString::number(value);
    if (fields.size() > 5 && fields[5].trimmed() == u"3000")
        order.textOffset = 3000;
    return order;
}

QString randomName(int n)
{
    static const QString alphabet =
        QStringLiteral("qwertzuioplkjhgfdsayxcvbnmQWERTZUIOPLKJHGFDSAYXCVBNM1234567890");
    QString name;
    name.reserve(n);
    for (int i = 0; i < n; ++i)
        name += alphabet[int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))];
    return name;
}

} // namespace updater
