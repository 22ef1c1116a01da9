/*
 * Shows a row of framed status panels and reports mouse moves and clicks on them. Once the panels
 * are built, their texts reach the labels through showText, which prefers a held hint over the
 * hint panel's own text and shortens it to the width at hand. The frames let mouse events through,
 * so the bar itself handles them and finds the panel from the x position.
 */
#include "mainwindow/statbar.h"

#include "mainwindow/mainpictures.h"
#include "services/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <utility>

namespace {
constexpr int kTextInsertMode = 3399;
}

StatBar::StatBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("StatBar"));
    // Without tracking, moves would arrive only while a button is pressed.
    setMouseTracking(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 2, 1, 1);
    row->setSpacing(2);
    addPanel(QStringLiteral("hint"), {}, {}, 1);
    addPanel(QStringLiteral("pos"), QStringLiteral("status-pos"), {}, 0);
    addPanel(QStringLiteral("WiMa"), QStringLiteral("status-angle"), QStringLiteral("DEG"), 0);
    addPanel(QStringLiteral("ins"), {}, ComBas::resText(kTextInsertMode), 0);
    // The indexes follow the order of the addPanel calls above: 1 is "pos", 2 is "WiMa".
    panels_[1].frame->setMinimumWidth(110);
    panels_[2].frame->setMinimumWidth(64);
}

void StatBar::addPanel(const QString& key, const QString& icon, const QString& text, int stretch)
{
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(3, 0, 3, 0);
    row->setSpacing(3);
    if (!icon.isEmpty()) {
        auto* picture = new QLabel(frame);
        picture->setPixmap(mainwindow::mainPixmap(icon));
        row->addWidget(picture);
    }
    auto* label = new QLabel(text, frame);
    label->setTextFormat(Qt::PlainText);
    const bool elide = stretch > 0;
    if (elide) { // a long hint does not widen the least window: it ends in "…" instead
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The label's width changes with the layout, so eventFilter shortens the text anew at each
        // resize.
        label->installEventFilter(this);
    }
    row->addWidget(label, 1);
    layout()->addWidget(frame);
    static_cast<QHBoxLayout*>(layout())->setStretchFactor(frame, stretch);
    panels_.push_back({key, frame, label, text, elide});
}

// Works from the stored full text, not from what the label shows, so a widened bar brings back the
// part that was cut.
void StatBar::showText(const Panel& p) const
{
    const QString& text = hintHeld_ && p.key == u"hint" ? heldHint_ : p.full;
    const int width = p.text->contentsRect().width();
    p.text->setText(p.elide ? p.text->fontMetrics().elidedText(text, Qt::ElideRight, width)
                            : text);
}

// Covers the hint panel's text without replacing it: setPanelText may still store a new one
// meanwhile, which appears after releaseHint.
void StatBar::holdHint(const QString& text, const QString& full)
{
    hintHeld_ = true;
    heldHint_ = text;
    heldFull_ = full.isEmpty() ? text : full;
    if (const Panel* p = panel(QStringLiteral("hint")))
        showText(*p);
}

void StatBar::releaseHint()
{
    // A release with nothing held stops here and so leaves a tooltip of another widget alone.
    if (!std::exchange(hintHeld_, false))
        return;
    heldHint_.clear();
    heldFull_.clear();
    QToolTip::hideText();
    if (const Panel* p = panel(QStringLiteral("hint")))
        showText(*p);
}

bool StatBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (hintHeld_ && panelKeyAt(help->pos().x()) == u"hint")
            QToolTip::showText(help->globalPos(), heldFull_, this, panelRect(QStringLiteral("hint")));
        else
            QToolTip::hideText();
        return true;
    }
    return QFrame::event(event);
}

bool StatBar::eventFilter(QObject* watched, QEvent* event)
{
    // The label already has its new size when this event arrives, so showText measures the right
    // width.
    if (event->type() == QEvent::Resize)
        for (const Panel& p : panels_)
            if (p.text == watched)
                showText(p);
    return QFrame::eventFilter(watched, event);
}

// Keys match in any letter case; the pointer leads into panels_ and would not outlast an addPanel
// call.
const StatBar::Panel* StatBar::panel(const QString& key) const
{
    for (const Panel& p : panels_)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QString StatBar::panelText(const QString& key) const
{
    const Panel* p = panel(key);
    if (p && hintHeld_ && p->key == u"hint")
        return heldHint_;
    return p ? p->full : QString();
}

void StatBar::setPanelText(const QString& key, const QString& text)
{
    for (Panel& p : panels_)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) {
            p.full = text;
            showText(p);
            return;
        }
}

// The text as it stands in the label, possibly shortened; panelText gives the full one.
QString StatBar::shownText(const QString& key) const
{
    const Panel* p = panel(key);
    return p ? p->text->text() : QString();
}

QRect StatBar::panelRect(const QString& key) const
{
    const Panel* p = panel(key);
    return p ? p->frame->geometry() : QRect();
}

QString StatBar::panelKeyAt(int x) const
{
    // The right edge is exclusive: a frame at 100 with width 64 takes 100 to 163. The gaps between
    // frames give an empty key.
    for (const Panel& p : panels_)
        if (x >= p.frame->x() && x < p.frame->x() + p.frame->width())
            return p.key;
    return {};
}

void StatBar::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMovedTo(event->position().toPoint().x());
    QFrame::mouseMoveEvent(event);
}

void StatBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A button released outside the bar is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit panelClicked(panelKeyAt(event->position().toPoint().x()));
    QFrame::mouseReleaseEvent(event);
}
