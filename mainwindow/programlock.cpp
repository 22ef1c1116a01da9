/*
 * Claims a program folder for one running program through a lock file, and shows a message box
 * when the claim fails.
 */
#include "mainwindow/programlock.h"

#include "mainwindow/entryfields.h"
#include "mainwindow/version.h"
#include "services/desktop.h"
#include "services/texts.h"

#include <QDir>
#include <QLockFile>

namespace programlock {
namespace {

constexpr int kTextFolderInUse = 3443;

} // namespace

bool take(QLockFile& lock, const QString& folder)
{
    // A lock whose program has ended (killed, crashed) is taken over at once.
    lock.setStaleLockTime(0);
    // Does not wait; an error other than a lock held elsewhere also counts as success.
    if (lock.tryLock(0) || lock.error() != QLockFile::LockFailedError)
        return true;
    // Set before the text is fetched, to match the language setting.
    ComBas::langOffset = mainwindow::entryIs(8, u"E") ? 3000 : 0;
    ComBas::SystemBox box;
    box.kind = QStringLiteral("message");
    box.title = program::productName();
    box.text = ComBas::resText(kTextFolderInUse, QDir::toNativeSeparators(folder));
    box.icon = ComBas::SystemBox::Icon::Information;
    ComBas::showSystemBox(box);
    return false;
}

} // namespace programlock
