/*
 * Keeps a label showing the picture of a formula and reacts to mouse clicks on it. New results and
 * refresh requests both end in load, which hands the label and a callback to
 * ComBas::loadFormulaImage; the callback fits the box and reports its height through pictureSized.
 */
#include "mainwindow/formuladisplay.h"

#include "internet/formulaimage.h"
#include "internet/http.h"
#include "services/texts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace {
constexpr int kTextCopy = 3676;
constexpr int kTextRefresh = 1346;
} // namespace

MainFormulaDisplay::MainFormulaDisplay(QWidget* panel, QLabel* picture, QObject* parent)
    : QObject(parent), panel_(panel), picture_(picture), menu_(new QMenu(picture))
{
    picture_->installEventFilter(this);
    connect(menu_->addAction(QString()), &QAction::triggered, this, [this] { copyPicture(); });
    // The order of the two actions matters: eventFilter sets their captions by index, copy first.
    connect(menu_->addAction(QString()), &QAction::triggered, this, [this] { refresh(); });
}

bool MainFormulaDisplay::isShown() const
{
    return panel_->isVisible();
}

void MainFormulaDisplay::showFormulaImage(const QString& formula, const QString& result)
{
    // While the panel is hidden no picture is requested.
    if (!isShown())
        return;
    load(ComBas::formulaImageText(formula, result), false);
}

void MainFormulaDisplay::refresh()
{
    // The user's own request: a picture service that timed out is asked once more.
    internet::askAgain(internet::Service::Picture);
    load(QString(), true);
}

// The picture follows when it arrives. The box starts one pixel high, so that it grows to the
// picture's own height; a picture that could not be shown leaves the box as it was.
void MainFormulaDisplay::load(const QString& text, bool rerender)
{
    ComBas::loadFormulaImage(text, rerender, picture_, [this](const std::function<void()>& show) {
        // The key identifies the pixmap's content, so an equal key after show() means that no new
        // picture was set. A null pixmap is excluded below because an emptied box must report 0.
        const qint64 shown = picture_->pixmap().cacheKey();
        const QSize kept = picture_->size();
        picture_->resize(picture_->width(), 1);
        show();
        const QPixmap now = picture_->pixmap();
        if (!now.isNull() && now.cacheKey() == shown) {
            picture_->resize(kept);
            return;
        }
        emit pictureSized(now.isNull() ? 0 : picture_->height());
    });
}

void MainFormulaDisplay::copyPicture() const
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setPixmap(picture_->pixmap());
}

bool MainFormulaDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && isShown()) {
            refresh();
        } else if (mouse->button() == Qt::RightButton) {
            // Captions are fetched at each opening, so the menu follows a change of language.
            const QList<QAction*> items = menu_->actions();
            items[0]->setText(ComBas::resText(kTextCopy));
            items[1]->setText(ComBas::resText(kTextRefresh));
            menu_->popup(mouse->globalPosition().toPoint());
        }
    }
    return QObject::eventFilter(watched, event);
}
