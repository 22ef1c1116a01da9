#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

// The main window's status bar: the panels "hint" (messages and hints), "pos" (caret position),
// "WiMa" (angle mode) and one without key ("EINFG"). The panels take no mouse events of their
// own, so the bar sees every move and click with its own x.
class StatBar : public QFrame {
    Q_OBJECT
public:
    explicit StatBar(QWidget* parent = nullptr);

    QString panelText(const QString& key) const;
    void setPanelText(const QString& key, const QString& text);
    // The panel "hint" shows text and keeps it, whatever is set meanwhile, until released; it
    // then shows what was set last. The pointer resting on the panel shows full (the text when
    // empty) whole.
    void holdHint(const QString& text, const QString& full = {});
    void releaseHint();
    bool hintHeld() const { return hintHeld_; }
    // The panel's rectangle in the bar; empty for an unknown key.
    QRect panelRect(const QString& key) const;
    // The key of the panel at x ("" for the panel without key or none).
    QString panelKeyAt(int x) const;
    // What the panel shows now: its text, shortened where the panel is too narrow.
    QString shownText(const QString& key) const;

signals:
    void panelClicked(const QString& key);
    void mouseMovedTo(int x);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Panel {
        QString key;
        QFrame* frame = nullptr;
        QLabel* text = nullptr;
        QString full;       // the text as set; a panel that stretches may show it shortened
        bool elide = false; // cut with "…" where the panel is too narrow
    };
    const Panel* panel(const QString& key) const;
    void showText(const Panel& p) const;
    void addPanel(const QString& key, const QString& icon, const QString& text, int stretch);

    std::vector<Panel> panels_;
    bool hintHeld_ = false;
    QString heldHint_;
    QString heldFull_;
};
