/*
 * Decides which names users may give and shapes small texts for menus and worksheets.
 * nameFormError judges the spelling alone, while isFreeName compares the name with the lists and
 * variables behind ReservedNames. Passing one says nothing about the other, so a new name needs
 * both.
 */
#include "services/names.h"

#include "services/blanks.h"
#include "services/texts.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"

#include <QObject>

namespace ComBas {

bool looksLikeIndexedPlotVar(const QString& name)
{
    if (name.size() < 2 || !QStringView(u"xyzXYZ").contains(name.front()))
        return false;
    return name.back().isDigit() && rt::isNumeric(QStringView(name).mid(1));
}

namespace {

// The longest text repeatString builds (a guard against runaway counts).
constexpr qint64 kMaxRepeatLength = qint64(1) << 24;

} // namespace

bool isNameChars(QStringView text)
{
    for (const QChar c : text) {
        if (!nameChars.contains(c, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QString nameFormError(const QString& name, const QString& shown)
{
    constexpr int kMustBeginWithLetter = 3947;
    constexpr int kInvalidCharacters = 3948;
    // Counts positions in nameChars, so reordering that string or adding letters to it changes
    // which characters may begin a name.
    constexpr int kLeadingNameChars = 32; // the letters and "_" at the front of nameChars
    if (!name.isEmpty() &&
        !QStringView(nameChars).left(kLeadingNameChars).contains(name.front(), Qt::CaseInsensitive))
        return resText(kMustBeginWithLetter, shown);
    if (!isNameChars(name))
        return resText(kInvalidCharacters, QStringList{shown, nameChars});
    // "a1e2": a formula reads the digits around the "e" as a number with an exponent.
    constexpr int kReadsAsNumber = 3348;
    // The bounds keep both neighbours inside the name. "a1e2" matches at p = 2 and yields the
    // piece "1e2" and the suggestion "a1_e2".
    for (qsizetype p = 1; p + 1 < name.size(); ++p) {
        const QChar e = name[p];
        if ((e == u'e' || e == u'E') && name[p - 1].isDigit() && name[p + 1].isDigit()) {
            const QString piece = name.mid(p - 1, 3);
            const QString separated = name.left(p) + u'_' + name.mid(p);
            return resText(kReadsAsNumber, QStringList{shown, piece, separated});
        }
    }
    return {};
}

bool isFreeName(const QString& name, bool skipUserVars, const ReservedNames& reserved)
{
    const QString t = trimBlanks(name);
    // plotVarList has no outer bars and borrows them from "|f|end|" before it and functionNameList
    // after it, so this order matters. The "||" that ends functionNameList matches an empty name,
    // which is thereby refused.
    const QString reservedText = QStringLiteral("|f|end|") + reserved.plotVarList()
                                 + reserved.functionNameList() + reserved.dataNameList()
                                 + reserved.constantNameList();
    if (reservedText.contains(u'|' + t + u'|', Qt::CaseInsensitive))
        return false;
    if (looksLikeIndexedPlotVar(t))
        return false;
    return skipUserVars || !reserved.hasUserVariable(t);
}

QString funcCaption(QString& caption, bool beforeParen)
{
    caption = trimBlanks(caption);
    qsizetype open = caption.indexOf(u'(');
    if (beforeParen) {
        if (open < 0)
            throw checked::ArithmeticError(checked::ArithmeticError::Kind::InvalidArgument);
        return caption.left(open);
    }
    if (open < 0)
        return {};
    if (caption.mid(open + 1, 1) == u")")
        ++open;
    return caption.left(open + 1);
}

QString sheetName(const QString& text, int maxLen)
{
    QString name = trimBlanks(text);
    name.replace(u'[', u'(').replace(u']', u')');
    for (const QChar c : {u'/', u'\\', u'*', u'?'})
        name.replace(c, u' ');
    if (maxLen >= 0 && name.size() > maxLen)
        name.truncate(maxLen);
    // Tested after the replacements, because a text such as "?*" turns blank only through them; a
    // maxLen of 0 ends here too.
    if (trimBlanks(name).isEmpty())
        return QStringLiteral("Blatt 1");
    return name;
}

bool hasName(const QObject* object)
{
    return object && !object->objectName().isEmpty();
}

QString repeatString(qint32 n, const QString& text)
{
    // The product is formed in 64 bits, as a 32-bit one could overflow and slip under the limit. A
    // result longer than 16777216 characters comes back empty.
    if (n <= 0 || qint64(n) * text.size() > kMaxRepeatLength)
        return {};
    return text.repeated(n);
}

} // namespace ComBas
