/*
 * Turns one curve, or the grid of a colour map, into tab-separated text and puts it on the
 * clipboard or into a file. Both commands get their text from plotDataAsText(), which picks the
 * layout by curve type. While they work, a Busy object shows the wait cursor and a hint; its block
 * ends before a failure is reported, so the message appears with the normal cursor. The model is
 * only read.
 */
#include "diagram/curveexport.h"

#include "diagram/model/diagrammodel.h"

#include "platform/core/ansi.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/runtime.h"
#include "services/rtfescape.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/commondialogs.h"
#include "services/ui/msgdialog.h"

#include <QApplication>
#include <QClipboard>

#include <algorithm>

namespace curveexport {

namespace {

constexpr int kEntryLastFile = 23;
constexpr int kTextCopyData = 1140, kTextSaveData = 1141;
constexpr int kTextNotSaved = 3436, kTextNotCopied = 3437;
constexpr int kStyleWarning = 154;

const QString kLineEnd = QStringLiteral("\r\n");

QString number(double v)
{
    return rt::cstr(v);
}

// The hourglass and the hint text while an export runs; both go when it ends, however.
class Busy {
public:
    Busy(const HintPanel& hint, const QString& text) : hint_(hint)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (hint_)
            hint_(text);
    }
    // Being a destructor, this also runs when the export leaves its block by an exception.
    ~Busy()
    {
        if (hint_)
            hint_(QString());
        QApplication::restoreOverrideCursor();
    }
    // A copy would restore the override cursor a second time and upset Qt's cursor stack.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    // Only a reference is kept, so the caller's function must outlive this object. A temporary
    // passed as the argument does, since it lives until the whole call has ended.
    const HintPanel& hint_;
};

void report(const QString& text, int titleId)
{
    ComBas::showMsg(text, u"OO"_qs, {}, {}, ComBas::resText(titleId), 0, {}, kStyleWarning);
}

QString colorMapText(const PlotData& p)
{
    QString text = QStringLiteral("x\\y");
    // A grid that claims more cells than it holds has nothing to export.
    const qint64 cells = (qint64(p.gridLastX) + 1) * (qint64(p.gridLastY) + 1);
    // Last indices 9 and 4 mean 10 * 5 = 50 cells. The product is taken in 64 bits, so large
    // indices do not overflow; negative ones leave just the heading.
    if (p.gridLastX < 0 || p.gridLastY < 0 || cells > qint64(p.xValues.size()))
        return text;
    for (qint32 k = 0; k <= p.gridLastY; ++k)
        text += QLatin1Char('\t') + number(p.yRange[0] + k * p.yStep);
    for (qint32 i = 0; i <= p.gridLastX; ++i) {
        text += kLineEnd + number(p.xRange[0] + i * p.xStep);
        for (qint32 k = 0; k <= p.gridLastY; ++k)
            text += QLatin1Char('\t') + number(p.gridValue(i, k));
    }
    return text;
}

QString curveText(const PlotData& p)
{
    QString text = QStringLiteral("x\ty");
    // The shortest source decides: with pointUBound 9, 8 x values and 10 y values the last index
    // is 7. A deleted curve has pointUBound -1 and yields the heading alone.
    const qint64 last =
        std::min<qint64>(p.pointUBound, qint64(std::min(p.xValues.size(), p.yValues.size())) - 1);
    for (qint64 i = 0; i <= last; ++i)
        text += kLineEnd + number(p.xValues[size_t(i)]) + QLatin1Char('\t') +
                number(p.yValues[size_t(i)]);
    return text;
}

} // namespace

QString plotDataAsText(const DiagramModel& model, int curve)
{
    if (curve < 0 || curve >= int(model.plots.size()))
        return {};
    const PlotData& p = model.plots[size_t(curve)];
    return p.curveType == CurveType::ColorMap ? colorMapText(p) : curveText(p);
}

bool copyToClipboard(const DiagramModel& model, int curve, const HintPanel& hint)
{
    bool copied = false;
    {
        Busy busy(hint, ComBas::resText(3328)); // "Copying data to clipboard..."
        const QString text = plotDataAsText(model, curve);
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(text);
            // setText() returns no result, so success is judged by reading the text back.
            copied = clipboard->text() == text;
        }
    }
    if (!copied)
        report(ComBas::resText(kTextNotCopied), kTextCopyData);
    return copied;
}

bool saveToFile(const DiagramModel& model, int curve, const HintPanel& hint)
{
    const QString path = modComDLG::showSaveDialog(ComBas::readSetting(kEntryLastFile), QString(),
                                                   ComBas::resText(kTextSaveData));
    // A blank path counts as cancelled and is not reported as an error.
    if (path.trimmed().isEmpty())
        return false;
    bool written = false;
    {
        Busy busy(hint, ComBas::resText(3329)); // "Storing data to file..."
        written = bool(atomicwrite::writeFile(
            path, ansi::encodePlainText(plotDataAsText(model, curve) + kLineEnd)));
    }
    if (!written) {
        // The path is escaped because a backslash or brace in it would count as RTF control
        // characters.
        report(ComBas::resText(kTextNotSaved, ComBas::rtfEscape(path)), kTextSaveData);
        return false;
    }
    ComBas::writeSetting(kEntryLastFile, path);
    return true;
}

} // namespace curveexport
