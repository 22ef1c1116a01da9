// The advert panel of the main window: rotation step and banner picture.

#include "mainwindow/frmzorv.h"

#include "mainwindow/mainpictures.h"
#include "mainwindow/statbar.h"
#include "menus/menutext.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"

#include <QLabel>
#include <QTextEdit>

void frmZorv::timer2Timer()
{
    ads_.step();
    showAd(false);
}

void frmZorv::showAd(bool hover)
{
    rtfAD_->hide();
    const int picture = ads_.pictureNumber(hover);
    // The test compares picture numbers, not adverts: a record with the same picture as the last
    // leaves label and status bar as they are.
    if (picture == adPicShown_)
        return;
    // Number 0 leaves the old pixmap in place, yet the status bar still changes and 0 is
    // remembered.
    if (picture != 0)
        picAD_->setPixmap(mainwindow::advertPixmap(picture));
    if (hover) {
        statBar_->setPanelText(QStringLiteral("hint"), properCase(ComBas::resText(1040)) + u' ' +
                                                           ComBas::rtfToPlain(ads_.hint()));
    } else {
        clearHint();
    }
    adPicShown_ = picture;
}
