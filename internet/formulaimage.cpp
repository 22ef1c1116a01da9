#include "internet/formulaimage.h"

#include "internet/http.h"
#include "platform/core/ansi.h"
#include "platform/core/programfolder.h"
#include "printpreview/pictureload.h"
#include "services/paths.h"

#include <QDir>
#include <QFile>
#include <QLabel>

namespace ComBas {
namespace {

constexpr qint64 kPictureLimit = 10 * 1024 * 1024;

bool isAlphaNumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

QString urlEncode(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : ansi::toCp1252(text)) {
        const auto c = static_cast<unsigned char>(byte);
        if (isAlphaNumeric(c)) {
            encoded += QLatin1Char(static_cast<char>(c));
        } else if (c == ' ') {
            encoded += u'+';
        } else {
            encoded += u'%';
            encoded += QLatin1Char(kHex[c >> 4]);
            encoded += QLatin1Char(kHex[c & 15]);
        }
    }
    return encoded;
}

void loadFormulaImage(const QString& text, bool rerender, QLabel* box)
{
    QString& last = helpState().lastFormula;
    if (!rerender)
        last = text;
    QString formula = last;
    formula.replace(QStringLiteral("_$"), QStringLiteral("  "));
    formula.replace(QChar(0x00B7), u'*');
    formula = formula.trimmed();
    if (!box)
        return;
    if (formula.isEmpty()) {
        box->clear();
        return;
    }
    const std::optional<QByteArray> picture =
        internet::httpGet(internet::serviceBase(internet::Service::Picture),
                          QStringLiteral("/pw.php?input=") + urlEncode(formula),
                          {.maxBytes = kPictureLimit, .cutLonger = false});
    if (!picture || picture->isEmpty())
        return;
    const QString name = newTempName(QStringLiteral("tmpF"), QStringLiteral(".png"));
    if (name.isEmpty())
        return;
    const QString path = QDir(programfolder::tempPath()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(*picture) == picture->size()) {
        file.close();
        QString error;
        modPictureEx::loadPictureGdip(path, box, true, error);
    }
    file.close();
    QFile::remove(path);
}

} // namespace ComBas
