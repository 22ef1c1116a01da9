/*
 * Turns a formula into the text the rendering service understands and shows the PNG that comes
 * back. formulaImageText rewrites calls and constants in one pass from left to right.
 * loadFormulaImage tidies a text, encodes it with urlEncode, requests the picture and returns at
 * once; the callback later passes a display step to the presenter or runs it itself. At most one
 * request waits, held in pendingRequest, and a property on the box records the formula whose
 * picture it shows.
 */
#include "internet/formulaimage.h"

#include "engine/modparser.h"
#include "internet/http.h"
#include "platform/core/ansi.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/programfolder.h"
#include "printpreview/pictureload.h"
#include "services/paths.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/rtfplain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>

namespace ComBas {
namespace {

constexpr qint64 kPictureLimit = 10 * 1024 * 1024;
constexpr int kWriteFailed = 3459; // the file could not be written

bool isAlphaNumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Upper and lower case both count. The caller keeps a digit from starting a word, so x1 is one
// word while 2pi yields pi.
bool inNameAlphabet(QChar c)
{
    static const QString alphabet = QStringLiteral("qwertzuiopüäölkjhgfdsayxcvbnmµß_1234567890");
    return alphabet.contains(c, Qt::CaseInsensitive);
}

// The new argument text of a call, or nothing when the rule leaves it alone.
std::optional<QString> rewriteArguments(const QString& word, const QStringList& a, bool& hashForm)
{
    // Commas written here survive, because the caller has already turned the decimal commas into
    // points. A sum with the pieces k^2, k, 1 and 5 gives k^2,k=1,5; the same pieces in an int
    // give k^2,k,1,5. Further pieces are dropped.
    const qsizetype n = a.size();
    if (word == u"int" && n >= 2)
        return a[0] + u',' + a[1] + (n >= 3 ? u',' + a[2] : QString())
               + (n >= 4 ? u',' + a[3] : QString());
    if (word == u"sum" && n >= 2)
        return a[0] + u',' + a[1] + (n >= 3 ? u'=' + a[2] : QString())
               + (n >= 4 ? u',' + a[3] : QString());
    if (word == u"diff" && n >= 4) {
        // With four or more pieces the arguments stay as they are, and the flag changes the form
        // of the whole formula at the end.
        hashForm = true;
        return std::nullopt;
    }
    if (word == u"diff" && n >= 2)
        return a[0] + u',' + a[1];
    if (word == u"if" && n >= 3)
        return a[0] + QStringLiteral(",  ") + a[1] + QStringLiteral(",  ") + a[2];
    return std::nullopt;
}

} // namespace

QString formulaImageText(QString f, const QString& result)
{
    f.replace(u',', u'.');
    bool hashForm = false;
    qsizetype p = 0;
    while (p < f.size()) {
        if (!inNameAlphabet(f[p]) || f[p].isDigit()) {
            ++p;
            continue;
        }
        const qsizetype start = p;
        while (p < f.size() && inNameAlphabet(f[p]))
            ++p;
        qsizetype end = p; // the character that ends the word
        const QString word = f.mid(start, end - start).toLower();
        if (word == u"sqr") {
            f.replace(start, word.size(), QStringLiteral("sqrt"));
            // The index moves by as much as the word has grown, here one and for pi two, so that
            // it still points just after the word.
            end += 1;
        } else if (word == u"pi") {
            f.replace(start, word.size(), QStringLiteral("\\pi\\"));
            end += 2;
        } else if (end < f.size() && f[end] == u'(') {
            QString pieces;
            const QString arguments =
                modParser::getBracketArgs(f, int(end + 1), u'(', u')', pieces, 0);
            const QStringList a = pieces.split(ComBas::fieldSep);
            if (!arguments.isEmpty()) {
                if (const std::optional<QString> rewritten = rewriteArguments(word, a, hashForm)) {
                    const qsizetype at = f.indexOf(arguments, 0, Qt::CaseInsensitive);
                    f.replace(at, arguments.size(), *rewritten);
                    if (word == u"diff" && a.size() == 3) {
                        // With the pieces x^2, x and 3 the call has become diff(x^2,x), and the
                        // other two follow its bracket: diff(x^2,x)_(x=3). The bracket is measured
                        // again because the rewriting moved its end.
                        QString unused;
                        const qsizetype close =
                            end + 1 + modParser::getBracketArgs(f, int(end + 1), u'(', u')', unused, 0).size();
                        f.insert(close + 1, QStringLiteral("_(") + a[1] + u'=' + a[2] + u')');
                    }
                }
            }
        }
        // Goes on just inside the bracket, so calls nested in the arguments are rewritten too.
        p = end + 1;
    }
    if (hashForm)
        f.replace(QStringLiteral("\\pi\\"), QStringLiteral("pi"), Qt::CaseInsensitive);
    f.replace(u';', u',');
    return (hashForm ? QStringLiteral(" # ") : QString()) + f
           + (result.isEmpty() ? QString() : QStringLiteral(" = ") + result);
}

QString urlEncode(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : ansi::toCp1252(text)) {
        // Unsigned, so that the shift below gives 0 to 15 for bytes from 128 on as well. A plus
        // sign goes out as %2B and so stays apart from the plus that means a blank.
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

namespace {

QPointer<QObject>& pendingRequest()
{
    static QPointer<QObject> pending;
    return pending;
}

// Shows the PNG picture through a file in the folder Temporary, as the picture loader reads it;
// false when it shows none (no picture of an earlier formula stays then either).
bool showPicture(const QByteArray& picture, QLabel* box)
{
    const QString name = newTempName(QStringLiteral("tmpF"), QStringLiteral(".png"));
    if (name.isEmpty()) {
        box->clear();
        return false;
    }
    const QString path = QDir(programfolder::tempPath()).filePath(name);
    bool shown = false;
    if (atomicwrite::writeFile(path, picture)) {
        QString error;
        shown = modPictureEx::loadPictureGdip(path, box, true, error);
        if (!shown)
            box->clear();
    } else {
        // The message takes the picture's place, and the false returned keeps it from counting as
        // this formula's picture.
        box->setText(rtfToPlain(resText(kWriteFailed, rtfEscape(path))));
    }
    QFile::remove(path);
    return shown;
}

} // namespace

void loadFormulaImage(const QString& text, bool rerender, QLabel* box, const Presenter& present)
{
    const auto shown = [&present](const std::function<void()>& show) {
        if (present)
            present(show);
        else
            show();
    };
    QString& last = helpState().lastFormula;
    // Stored before the replacements and even without a box, so a rerender starts from the text as
    // given.
    if (!rerender)
        last = text;
    QString formula = last;
    formula.replace(QStringLiteral("_$"), QStringLiteral("  "));
    formula.replace(QChar(0x00B7), u'*');
    formula = formula.trimmed();
    if (!box)
        return;
    // Stands ahead of the blank test, so that an empty formula also withdraws the waiting request.
    delete pendingRequest(); // the newest formula's picture is the one that counts
    // The box remembers whose picture it shows, so that a picture of an earlier formula does not
    // stay beside a line it does not belong to.
    static const char* const kShownFormula = "zvFormula";
    const auto clear = [box] {
        box->clear();
        box->setProperty(kShownFormula, QString());
    };
    if (formula.isEmpty()) {
        shown(clear);
        return;
    }
    pendingRequest() = internet::httpGetLater(
        internet::Service::Picture, QStringLiteral("/pw.php?input=") + urlEncode(formula),
        {.maxBytes = kPictureLimit, .cutLonger = false}, box,
        [box, present, formula, clear](const internet::Reply& reply) {
            // Cleared first, so that formulaImagePending already says no when the presenter or the
            // step asks.
            pendingRequest() = nullptr;
            if (reply.timedOut && appWindows().showHint)
                appWindows().showHint(internet::timedOutText(internet::Service::Picture));
            std::function<void()> show;
            if (reply.body && !reply.body->isEmpty()) {
                show = [picture = *reply.body, box, formula] {
                    box->setProperty(kShownFormula,
                                     showPicture(picture, box) ? formula : QString());
                };
            } else if (!box->pixmap().isNull() &&
                       box->property(kShownFormula).toString() != formula) {
                show = clear; // no picture of this formula: none of another one either
            } else {
                // A failed fetch changes nothing when the box has no picture or already shows this
                // formula's.
                return;
            }
            if (present)
                present(show);
            else
                show();
        });
}

bool formulaImagePending()
{
    return !pendingRequest().isNull();
}

} // namespace ComBas
