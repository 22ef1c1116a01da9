#pragma once

#include "worksheet/worksheeteditor.h"

#include <QObject>

class QLabel;
class QMenu;

// The graphical formula display of the main window: the picture of the formula evaluated last
// in the box picFunc of the panel picFun. A click fetches it again; a right click offers copy
// and refresh.
class MainFormulaDisplay : public QObject, public FormulaDisplay {
    Q_OBJECT
public:
    MainFormulaDisplay(QWidget* panel, QLabel* picture, QObject* parent = nullptr);

    bool isShown() const override;
    void showFormulaImage(const QString& formula, const QString& result) override;

    QMenu* menu() const { return menu_; } // mnuPopPic
    void refresh();
    void copyPicture() const;

signals:
    // A new picture arrived: its height in pixels, 0 when the box was emptied.
    void pictureSized(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const QString& text, bool rerender);

    QWidget* panel_;
    QLabel* picture_;
    QMenu* menu_;
};
