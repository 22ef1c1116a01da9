/*
 * Loads numbered texts from the table, fills their placeholders and builds the RTF head and tail.
 * Each resText overload ends in fillText, the one for an arithmetic failure by way of the others.
 * langOffset is read at each lookup, so a change of language shows in the next text loaded, not in
 * strings already handed out.
 */
#include "services/texts.h"

#include "services/blanks.h"

#include "platform/core/checked.h"
#include "resources/texttable.h"

namespace ComBas {
namespace {

// The tenth colour of the table is given as one colour value (red in the lowest byte).
constexpr int kTenthColour = 16576;

} // namespace

QString fillText(QString text, const QStringList& values)
{
    // Done before the values go in, so a \super0 inside a value stays as it is.
    text.replace(QStringLiteral("\\super0"), QStringLiteral("\\nosupersub"), Qt::CaseInsensitive);
    for (int i = 0; i < values.size(); ++i) {
        if (trimBlanks(values[i]).isEmpty())
            continue;
        // Each pass searches the whole text, so a %2#&! brought in by value 1 is filled next, but
        // a %1#&! brought in by value 2 stays.
        const QString placeholder = u'%' + QString::number(i + 1) + QStringLiteral("#&!");
        text.replace(placeholder, values[i], Qt::CaseInsensitive);
    }
    return text;
}

QString resText(int id)
{
    return fillText(texttable::text(id + langOffset), {});
}

QString resText(int id, const QString& value)
{
    return fillText(texttable::text(id + langOffset), {value});
}

QString resText(int id, const QStringList& values)
{
    return fillText(texttable::text(id + langOffset), values);
}

QString resText(const checked::ArithmeticError& failure)
{
    QStringList values;
    for (const std::string& value : failure.values())
        values.append(QString::fromStdString(value));
    // Both calls add langOffset, so textId() has to be the German number.
    return values.isEmpty() ? resText(failure.textId()) : resText(failure.textId(), values);
}

QString rtfFrame(bool head)
{
    if (!head)
        return QStringLiteral(" \\par }");
    // 16576 = 64 * 256 + 192, which gives red 192, green 64 and blue 0.
    const int red = kTenthColour & 255;
    const int green = (kTenthColour & 65280) / 256;
    const int blue = (kTenthColour & 16711680) / 65536;
    // Fragments pick fonts by \f number and colours by position, so a colour inserted in the
    // middle would recolour texts that use later ones.
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl"
                          "{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}"
                          "{\\f2\\fswiss Arial;}{\\f3\\fswiss Arial;}"
                          "{\\f4\\fnil\\fprq2\\fcharset2 WP MathA;}"
                          "{\\f5\\fnil\\fprq2\\fcharset0 WP MathA;}{\\f6\\fswiss Arial Narrow;}}")
           + QStringLiteral("{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;"
                            "\\red0\\green255\\blue0;\\red0\\green0\\blue128;"
                            "\\red128\\green0\\blue0;\\red0\\green128\\blue0;"
                            "\\red128\\green0\\blue128;\\red255\\green0\\blue255;"
                            "\\red255\\green255\\blue0;")
           + QStringLiteral("\\red%1\\green%2\\blue%3").arg(red).arg(green).arg(blue)
           + QStringLiteral(";\\red128\\green128\\blue0;\\red0\\green255\\blue255;"
                            "\\red255\\green255\\blue255;}")
           + QStringLiteral("\\viewkind4\\deflang1031\\pard\\plain\\tx142\\tx300\\tx450\\tx600"
                            "\\f2\\fs18 ");
}

} // namespace ComBas
