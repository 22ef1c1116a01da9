#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The splitter at the top edge of a bottom panel (help bar, formula display): a drag from the
// top two pixels of the panel moves a thin bar with the mouse; on release the panel takes the
// height from the bar to its bottom, or is switched off when the bar went down to the status
// bar. Escape during a drag leaves the panel as it was.
class PanelSplitter : public QObject {
public:
    struct Host {
        // The highest the bar may go, and the lowest top that keeps the panel on, in pixels of
        // the panel's parent.
        std::function<int()> topBound;
        std::function<int()> switchOffBelow;
        std::function<void()> switchOff;      // the panel's view command
        std::function<void(int pixels)> resized; // store the height and lay the window out
    };

    PanelSplitter(QWidget* panel, QWidget* dragBar, Host host);

    bool dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endDrag();

    QPointer<QWidget> panel_;
    QPointer<QWidget> bar_;
    QPointer<QWidget> focusBefore_; // where the keys went before the drag
    Host host_;
    bool dragging_ = false;
    double lastY_ = 0; // global, pixels
};
