/*
 * Builds the plain-text reports of the feedback form from facts passed in by the caller.
 * readSystemFacts gathers the machine's data from text files and from Qt, leaving a field empty
 * when its source has nothing; systemInfoText turns them into labelled lines with N/A for most
 * gaps. usageReport puts that finished text below the program's own figures and the matrix list
 * from workspaceEntries. It leaves its facts unchanged, so it can be called again with fewer
 * entries when the text must be shorter.
 */
#include "internet/reports.h"

#include "matrixstore/matrixstore.h"
#include "services/settings.h"
#include "resources/texttable.h"
#include "services/texts.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>

namespace frmTip {
namespace {

// The report's own labels are English in both languages, and so is this line.
constexpr int kTextEntriesLeftOut = 3215 + 3000;

const QString crlf = QStringLiteral("\r\n");
const QString tab = QStringLiteral("\t");
const QString unknown = QStringLiteral("N/A");

QString readText(const QString& path)
{
    // A file that cannot be opened gives an empty text, which the callers treat as not known. At
    // most 1 MiB (1 << 20 bytes) is read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(1 << 20));
}

// The value of the first "key : value" or "key=value" line with this key.
QString field(const QString& text, const QString& key, QChar separator)
{
    // Only the first separator splits a line, so the value may hold more of them. A line without
    // one, or starting with one, is passed over. cpuinfo repeats its keys for each processor; the
    // first block wins.
    for (const QString& line : text.split(u'\n')) {
        const qsizetype at = line.indexOf(separator);
        if (at > 0 && line.left(at).trimmed() == key) {
            QString value = line.mid(at + 1).trimmed();
            // os-release may quote its values; one pair around the whole value is taken off.
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

QString kilobytes(const QString& meminfoValue)
{
    // "16316412 kB" gives "16316412", because systemInfoText writes the unit itself.
    return meminfoValue.section(u' ', 0, 0);
}

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? unknown : text;
}

// A number at the start of the text with "." as the decimal point; 0 without one.
double leadingNumber(const QString& text)
{
    // No exponent is read: "12.5 sec" gives 12.5, "1e5" gives 1 and an empty statistics field
    // gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0;
}

QString general(double value)
{
    return QLocale().toString(value, 'g', 15);
}

} // namespace

QStringList workspaceEntries(const std::vector<MatrixField>& fields)
{
    QStringList entries;
    for (const MatrixField& f : fields) {
        const QString name = f.name.trimmed();
        if (name.isEmpty())
            continue;
        // Both branches give 28 characters: a name of 25 is padded with 3 spaces, one of 26 keeps
        // its first 22 and gets "..." and 3 spaces. At least three spaces thus stand before the
        // size.
        const QString column = name.size() > 25 ? name.left(22) + QStringLiteral("...   ")
                                                : name.leftJustified(28, u' ');
        entries.append(column + QString::number(f.rowCount()) + u'x'
                       + QString::number(f.columnCount()));
    }
    return entries;
}

QString workspaceText(const std::vector<MatrixField>& fields)
{
    const QString list = workspaceEntries(fields).join(QString());
    return list.isEmpty() ? unknown : list;
}

SystemFacts readSystemFacts(const QString& root)
{
    SystemFacts facts;
    const QString cpu = readText(root + QStringLiteral("/proc/cpuinfo"));
    facts.processor = field(cpu, QStringLiteral("model name"), u':');
    const QString mhz = field(cpu, QStringLiteral("cpu MHz"), u':');
    // Without this line in cpuinfo the clock stays empty and is left out of the report, instead of
    // showing as 0. A value of 2399.998 becomes 2400.
    if (!mhz.isEmpty())
        facts.clockMhz = QString::number(qRound(mhz.toDouble()));
    const QString mem = readText(root + QStringLiteral("/proc/meminfo"));
    facts.memoryKb = kilobytes(field(mem, QStringLiteral("MemTotal"), u':'));
    facts.swapKb = kilobytes(field(mem, QStringLiteral("SwapTotal"), u':'));
    QString release = readText(root + QStringLiteral("/etc/os-release"));
    if (release.isEmpty())
        release = readText(root + QStringLiteral("/usr/lib/os-release"));
    facts.osName = field(release, QStringLiteral("PRETTY_NAME"), u'=');
    // With a root the release comes from a file below it, so that a test does not depend on the
    // running kernel.
    facts.osVersion = root.isEmpty() ? QSysInfo::kernelVersion()
                                     : readText(root + QStringLiteral("/proc/sys/kernel/osrelease")).trimmed();
    facts.toolkitVersion = QString::fromLatin1(qVersion());
    // Without a screen these fields stay empty and show as N/A.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        facts.videoController = QGuiApplication::platformName();
        facts.videoMode = QStringLiteral("%1 x %2, %3 bit")
                              .arg(screen->size().width())
                              .arg(screen->size().height())
                              .arg(screen->depth());
    }
    return facts;
}

QString systemInfoText(const SystemFacts& facts)
{
    QString text = crlf + QStringLiteral("SYSTEM-INFORMATION") + crlf + QStringLiteral("Processor:") + tab;
    text += orUnknown(facts.processor)
            + (facts.clockMhz.isEmpty() ? QString() : QStringLiteral(" @ ") + facts.clockMhz + QStringLiteral(" MHz"))
            + crlf;
    text += QStringLiteral("Memory: ") + tab + QStringLiteral("Phys.: ") + tab + orUnknown(facts.memoryKb)
            + QStringLiteral(" kB") + crlf;
    text += tab + tab + QStringLiteral("Virt.:") + tab + orUnknown(facts.swapKb) + QStringLiteral(" kB") + crlf;
    text += QStringLiteral("Operation System: ") + tab + orUnknown(facts.osName) + crlf;
    text += QStringLiteral("Version: ") + tab + tab + orUnknown(facts.osVersion) + crlf;
    // SystemFacts has no field for this value, nor for the DirectX version below, so both labels
    // show N/A on every system.
    text += QStringLiteral("Internet-Explorer Version: ") + tab + unknown;
    text += crlf + crlf + QStringLiteral("Video-Controller:") + crlf;
    text += orUnknown(facts.videoController) + crlf;
    text += QStringLiteral("Memory: ") + tab + tab
            + (facts.videoMemoryKb.isEmpty() ? unknown : facts.videoMemoryKb + QStringLiteral(" kB")) + crlf;
    text += QStringLiteral("Current Settings: ") + tab + orUnknown(facts.videoMode);
    text += crlf + QStringLiteral("DirectX Version: ") + tab + unknown;
    return text;
}

QString usageReport(const UsageFacts& facts, qsizetype shownEntries)
{
    const auto stat = [&](int index) {
        return ComBas::recField(index, facts.statistics);
    };
    QString r;
    r += facts.product + QStringLiteral(" - BENCHMARK") + crlf;
    r += QString(26, u'=') + crlf + crlf;
    r += QStringLiteral("Version: ") + tab + facts.title + u' ' + facts.version + crlf;
    r += QStringLiteral("Date:    ") + tab + facts.now + crlf + crlf;
    r += QStringLiteral("Installation date: ") + tab + stat(4) + crlf;
    // This run is added to the stored count: with 12 starts stored the report says 13, with empty
    // statistics 1.
    r += QStringLiteral("Number of starts: ") + tab + general(leadingNumber(stat(1)) + 1) + crlf;
    r += QStringLiteral("Total running time: ") + tab
         + general(leadingNumber(stat(2)) + double(float(facts.secondsThisRun))) + QStringLiteral(" sec") + crlf;
    r += QStringLiteral("Number of evaluations: ") + tab
         + general(leadingNumber(stat(3)) + double(facts.evaluationsThisRun)) + crlf;
    // Two bytes for each UTF-16 unit: 4 plain and 50 rich characters show as 8/100 Bytes.
    r += QStringLiteral("Zorvan text size: ") + tab + QString::number(2 * facts.plainTextChars) + u'/'
         + QString::number(2 * facts.richTextChars) + QStringLiteral(" Bytes") + crlf + crlf;
    r += QStringLiteral("Redo & undo stack size: ") + tab + QString::number(facts.undoBytes)
         + QStringLiteral(" Bytes") + crlf + crlf;
    r += QStringLiteral("WORK SPACE:") + crlf;
    const qsizetype total = facts.workspace.size();
    // A negative shownEntries, or one that reaches the total, gives the whole list. With 300
    // entries and 120 to show, the first 120 are followed by a line with the numbers 180 and 300;
    // with 0 to show, that line stands alone.
    if (shownEntries >= 0 && shownEntries < total) {
        if (shownEntries > 0)
            r += facts.workspace.mid(0, shownEntries).join(QString()) + crlf;
        r += ComBas::fillText(texttable::text(kTextEntriesLeftOut),
                              QStringList{QString::number(total - shownEntries),
                                          QString::number(total)})
             + crlf + crlf;
    } else {
        r += (total == 0 ? unknown : facts.workspace.join(QString())) + crlf + crlf;
    }
    r += facts.systemInfo + crlf + crlf;
    return r;
}

} // namespace frmTip
