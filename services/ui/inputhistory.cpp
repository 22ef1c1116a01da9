/*
 * Drives the input box through the shared dialogRecord: inputWithHistory fills it, shows it and
 * reads the answer back, while RecordKeeper holds the caller's record and restores it on return.
 * The history comes from a settings field or straight from the argument, and pushHistory puts the
 * accepted text at its head.
 */
#include "services/ui/inputhistory.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/blanks.h"
#include "services/settings.h"
#include "services/ui/dialogrecord.h"

#include <QGuiApplication>
#include <QStringList>

#include <cmath>

namespace ComBas {
namespace {

constexpr int historyEntry = 40;
constexpr int maxHistoryNumber = 100; // settings records hold no more fields than this

// The history number n of a history "#n", or -1.
int historyNumber(const QString& historySpec)
{
    if (!historySpec.startsWith(u'#'))
        return -1;
    try {
        // Rounded and range-checked before the cast: 2.6 gives 3, 101 gives -1.
        const double n = std::nearbyint(rt::val(QStringView(historySpec).mid(1)));
        return n >= 0 && n <= maxHistoryNumber ? static_cast<int>(n) : -1;
    } catch (const checked::ArithmeticError&) {
        return -1;
    }
}

// Puts the caller's record back however the request ends.
class RecordKeeper {
public:
    RecordKeeper() : kept_(dialogRecord) {}
    ~RecordKeeper() { dialogRecord = kept_; }

private:
    DialogRequest kept_;
};

} // namespace

// Pushing "b" onto "a_%$_B" gives "b_%$_a". Blank text still takes the head, as an empty entry
// that the next push drops.
void pushHistory(QString& list, const QString& newText)
{
    const QString t = trimBlanks(newText);
    const QStringList entries =
        list.isEmpty() ? QStringList{u" "_qs} : list.split(historySep.toString());
    QStringList kept{t};
    for (const QString& entry : entries) {
        // kept counts the new text too, so the loop stops at 101 entries.
        if (kept.size() > historyMaxOld)
            break;
        if (!trimBlanks(entry).isEmpty() && entry.compare(t, Qt::CaseInsensitive) != 0)
            kept.append(entry);
    }
    list = kept.join(historySep.toString());
}

bool inputWithHistory(const QString& prompt, const QString& title, const QString& text,
                      const QString& historySpec, QString& result)
{
    RecordKeeper keeper;
    const int n = historyNumber(historySpec);
    QString list = historySpec;
    if (n >= 0)
        list = recField(n, readSetting(historyEntry));
    else if (historySpec.startsWith(u'#'))
        list.clear();

    dialogRecord.values =
        trimBlanks(title).isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    dialogRecord.groupCaption.clear();
    dialogRecord.prompt = prompt;
    dialogRecord.text = text;
    dialogRecord.labels = list;
    dialogRecord.mode = 17;
    showDialogRecord();
    if (dialogCancelled)
        return false;

    result = dialogRecord.text;
    if (n >= 0) {
        pushHistory(list, result);
        // The entry is read afresh, so other fields written while the box was open survive; field
        // n is replaced by the list built from the earlier read.
        writeSetting(historyEntry, recField(n, readSetting(historyEntry), false, true, list));
    }
    return true;
}

} // namespace ComBas
