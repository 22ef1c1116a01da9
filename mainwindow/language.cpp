// The language switch and the status bar of the main window.

#include "mainwindow/frmzorv.h"

#include "engine/startsettings.h"
#include "functions/unittable.h"
#include "mainwindow/entryfields.h"
#include "mainwindow/statbar.h"
#include "services/blanks.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/desktoplanguage.h"
#include "services/ui/rtfplain.h"

#include <QAction>
#include <QToolBar>

namespace {

const QString hintKey = QStringLiteral("hint");
const QString angleKey = QStringLiteral("WiMa");
constexpr int kTextAngle = 2808, kTextRadian = 2809, kTextDegree = 2810;

} // namespace

// Index 1 selects German, any other index English. The new offset is in force before taskRelabel
// runs.
void frmZorv::pkSP_Click(int index)
{
    tlbM_->setEnabled(false);
    const bool german = index == 1;
    ComBas::langOffset = german ? 0 : 3000;
    menus_->toolButton(MainMenus::GermanButton)->setChecked(german);
    menus_->toolButton(MainMenus::EnglishButton)->setChecked(!german);
    tlbM_->setEnabled(true);
    mainwindow::writeLanguage();
    taskCom(taskRelabel);
}

// On the first start the desktop's language stands in for the choice of an installation,
// unless the user has chosen one already (entry 8 holds it from then on).
void frmZorv::adoptDesktopLanguage()
{
    if (!ComBas::trimBlanks(ComBas::readSetting(8)).isEmpty())
        return;
    const bool german = ComBas::desktopSpeaksGerman();
    ComBas::writeSetting(8, german ? QStringLiteral("D") : QStringLiteral("E"));
    // Entry 8 is filled by now, so a later call returns at the top even when the language already
    // matches and nothing is relabelled.
    if (german == (ComBas::langOffset == 0))
        return;
    pkSP_Click(german ? 1 : 2);
    // Rebuilt after the switch, so that the table is built under the new langOffset.
    state_->unitTable().buildUnitTable();
}

// Changes the running state and the panel only; statBarPanelClick stores the choice.
void frmZorv::setAngleMode(bool degrees)
{
    state_->angleFactor = degrees ? startsettings::kDegreeFactor : 1.0;
    statBar_->setPanelText(angleKey, degrees ? QStringLiteral("DEG") : QStringLiteral("RAD"));
}

void frmZorv::statBarPanelClick(const QString& key)
{
    if (key.compare(angleKey, Qt::CaseInsensitive) != 0)
        return;
    // The stored field decides, not angleFactor: with 1 there, the click sets the factor to 1.0,
    // shows RAD and stores 0.
    const bool degrees = mainwindow::entryNumber(2, 0, 0) == 1;
    setAngleMode(!degrees);
    mainwindow::writeEntryField(2, 0, degrees ? QStringLiteral("0") : QStringLiteral("1"));
    showAngleHint(); // the pointer stands on the panel: its hint names the new mode
}

void frmZorv::showAngleHint()
{
    // The exact comparison works because setAngleMode stores the literal 1.0 for radians; any
    // other factor is named as degrees.
    const int mode = state_->angleFactor == 1.0 ? kTextRadian : kTextDegree;
    statBar_->setPanelText(hintKey, ComBas::rtfToPlain(ComBas::resText(kTextAngle)) + u": "_qs +
                                        ComBas::rtfToPlain(ComBas::resText(mode)));
}

void frmZorv::statBarMouseMove(int x)
{
    const QRect panel = statBar_->panelRect(angleKey);
    const float right = float(panel.x() + panel.width());
    // Both edges are excluded: a panel at x 100, 50 wide, reacts from 101 to 149.
    if (panel.x() < x && float(x) < right) {
        statBar_->setCursor(Qt::PointingHandCursor);
        showAngleHint();
    } else {
        statBar_->setCursor(Qt::ArrowCursor);
        clearHint();
    }
}

void frmZorv::clearHint()
{
    // Pointer moves beside the angle panel come here too, so a text beginning with ">" outlasts
    // them.
    if (!statBar_->panelText(hintKey).startsWith(u'>'))
        statBar_->setPanelText(hintKey, QString());
}
