// Writes the help manual of one language as a PDF: the guide written in Markdown, with the
// function reference, the units and the constants generated where the guide names them
// ({{contents}}, {{functions}}, {{units}}, {{constants}} on a line of their own).

#include "platform/core/atomicwrite.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "tools/mkmanual/pdfbook.h"
#include "tools/mkmanual/reference.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Cuts the guide at its marker lines and returns the pieces in reading order. "A\n{{units}}\nB"
// gives Markdown "A\n", the units as Html, then Markdown "\nB".
QList<manual::Part> guideParts(const QString& guide, const manual::Reference& reference)
{
    static const QRegularExpression marker(QStringLiteral("^\\{\\{(\\w+)\\}\\}\\s*$"),
                                           QRegularExpression::MultilineOption);
    QList<manual::Part> parts;
    qsizetype from = 0;
    for (auto it = marker.globalMatch(guide); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text since the last marker, empty when the guide starts with one.
        parts.append({manual::Part::Kind::Markdown, guide.mid(from, m.capturedStart() - from)});
        from = m.capturedEnd();
        const QString name = m.captured(1);
        // A name not listed here adds no part, and its marker line is still cut from the text.
        if (name == u"contents")
            parts.append({manual::Part::Kind::Contents, {}});
        else if (name == u"functions")
            parts.append({manual::Part::Kind::Html, reference.functions});
        else if (name == u"units")
            parts.append({manual::Part::Kind::Html, reference.units});
        else if (name == u"constants")
            parts.append({manual::Part::Kind::Html, reference.constants});
    }
    // The text after the last marker; without markers this is the whole guide.
    parts.append({manual::Part::Kind::Markdown, guide.mid(from)});
    return parts;
}

} // namespace

// Returns 2 for a wrong call and 1 when a later step fails, with the PDF written last.
int main(int argc, char** argv)
{
    if (argc != 4 || (qstrcmp(argv[1], "de") != 0 && qstrcmp(argv[1], "en") != 0)) {
        std::fprintf(stderr, "usage: mkmanual de|en <guide.md> <manual.pdf>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's tables are built in a program folder of the tool's own, with the
    // installed settings.
    QTemporaryDir home;
    if (!home.isValid() || !QDir(home.path()).mkpath(QStringLiteral("files")))
        return 1;
    atomicwrite::writeFile(home.filePath(QStringLiteral("files/C_DefTxt.fil")),
                           ComBas::encodeSettings(ComBas::defaultSettingsRecord()));
    // Set before the reference is built, because the tables are to come from this folder.
    qputenv("ZORVAN_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    // Also has to precede buildReference, so that the reference is made with the chosen language's
    // offset.
    ComBas::langOffset = qstrcmp(argv[1], "en") == 0 ? 3000 : 0;

    QFile source(QString::fromLocal8Bit(argv[2]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "mkmanual: cannot read %s\n", argv[2]);
        return 1;
    }
    const QString guide = QString::fromUtf8(source.readAll());
    static const QRegularExpression firstHeading(QStringLiteral("^# (.+)$"),
                                                 QRegularExpression::MultilineOption);
    // Only a line with a single # counts: "# Guide" gives "Guide", "## Guide" is passed over.
    // Without such a line the title is empty.
    const QString title = firstHeading.match(guide).captured(1).trimmed();

    // The font lookup needs the application object made above. Stopping here leaves an existing
    // manual untouched.
    if (const QStringList missing = manual::missingFonts(); !missing.isEmpty()) {
        std::fprintf(stderr, "mkmanual: the fonts %s are missing (scripts/deps installs them)\n",
                     qPrintable(missing.join(QStringLiteral(", "))));
        return 1;
    }
    // The PDF is complete in memory before the output path is opened for writing.
    const QByteArray pdf = manual::renderPdf(title, guideParts(guide, manual::buildReference()));
    const atomicwrite::Result written =
        atomicwrite::writeFile(QString::fromLocal8Bit(argv[3]), pdf);
    if (!written) {
        std::fprintf(stderr, "mkmanual: cannot write %s: %s\n", argv[3],
                     qPrintable(written.systemText));
        return 1;
    }
    return 0;
}
