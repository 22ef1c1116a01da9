/*
 * Turns the results of reading and writing files into user texts, and finds a free name for a file
 * to be kept aside.
 */
#include "services/readfailure.h"

#include "services/texts.h"

#include <QFileInfo>

namespace ComBas {
namespace {

enum TextId { NotAFile = 3400, TooLarge = 3401, Empty = 3402, NoText = 3403, Damaged = 3404 };

} // namespace

QString readFailureText(const boundedread::Failure& failure, qint64 bound)
{
    using boundedread::Failure;
    switch (failure.kind) {
    case Failure::NotAFile: return resText(NotAFile);
    // The shift divides by 1048576 and rounds down: a bound of 5242880 bytes is shown as 5.
    case Failure::TooLarge: return resText(TooLarge, QString::number(bound >> 20));
    case Failure::Missing:
    case Failure::Unreadable: break;
    }
    return failure.systemText;
}

QString writeFailureText(const atomicwrite::Result& result)
{
    return result.notAFile ? resText(NotAFile) : result.systemText;
}

QString emptyFileText()
{
    return resText(Empty);
}

QString noTextFileText()
{
    return resText(NoText);
}

QString damagedFileText()
{
    return resText(Damaged);
}

// The name is only looked up, not reserved: no file is created here, so the caller should use it
// at once.
QString keepAsideName(const QString& path)
{
    const QString base = path + QStringLiteral(".bak");
    QString name = base;
    // A link to nowhere counts as taken, so that nothing is written through it.
    for (int n = 1; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = base + QString::number(n);
    return name;
}

} // namespace ComBas
