#pragma once

#include "printpreview/previewsource.h"

#include <QDialog>
#include <QImage>
#include <QPointF>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollBar;
class QToolBar;
class Frame3D;

namespace printpreview {
class PageView;
class PageBackground;
} // namespace printpreview

// The print preview: one diagram laid out on a page, printed from it (print mode) or saved as
// a JPEG, BMP or GIF picture or copied to the clipboard (picture mode). Margins and the legend
// box are dragged on the page; Apply keeps the page settings in settings entries 3 and 40.
class frmPrintV : public QDialog {
    Q_OBJECT
public:
    // The diagram window in slot index of diagForms; nullptr when there is none.
    using DiagramLookup = std::function<PreviewSource*(int index)>;

    // printPreviewArgs: mode ("p" print, anything else picture), the diagram's slot and its title,
    // joined by fieldSep. Loads, shows the window modally and returns when it has closed.
    static void showPreview(const QString& printPreviewArgs, const DiagramLookup& lookup);

    explicit frmPrintV(QWidget* parent = nullptr);
    ~frmPrintV() override;

    // The Load handler up to the fade-in.
    void load(const QString& printPreviewArgs, const DiagramLookup& lookup);

    // Tests and the printer stand-in: every printer the window prints on goes through this
    // set-up first (for example a PDF file as output); nullptr restores the default printer.
    static void setPrinterSetup(std::function<void(QPrinter&)> setup);

    // The commands: 0 Close, 1 Apply, 2 Print or Save.
    void command(int index);
    // The layout run: places the controls and the page, and draws the diagram into the page.
    void layoutPage();
    // The orientation buttons: 1 wide page, 2 upright page.
    void chooseOrientation(int button);

    bool printMode() const { return printMode_; }
    int frameTarget() const { return frameTarget_; }
    PreviewLayout& previewLayout() { return layout_; }
    const QImage& page() const { return page_; }

    QPushButton* cmd(int index) const { return cmd_[std::size_t(index)]; }
    QCheckBox* chkProp(int index) const { return chkProp_[std::size_t(index)]; }
    QLineEdit* txtS(int index) const { return txtS_[std::size_t(index)]; }
    QLineEdit* txtT() const { return txtT_; }
    QScrollBar* hScroll1() const { return hScroll1_; }
    QLabel* qualityLabel() const { return label3_; }
    QToolBar* tlbO() const { return tlbO_; }
    QAction* orientationButton(int button) const { return orient_[std::size_t(button - 1)]; }
    QWidget* picB() const;
    QWidget* picD() const;
    Frame3D* fraArea() const { return fraArea_; }

    // The page's mouse handling, positions in page pixels.
    void pageMouseDown(Qt::MouseButton button, QPointF pos);
    void pageMouseMove(QPointF pos);
    void pageMouseUp(Qt::MouseButton button, QPointF pos);
    // The grips of the selection frame, positions in the grip's pixels.
    void gripMouseDown(Qt::MouseButton button, QPointF pos, int index);
    void gripMouseMove(QPointF pos, int index);
    void gripMouseUp(int index);

    // The leaving check of a size box (0 width, 1 height), also run by its Enter key.
    void leaveSizeBox(int index);
    bool sizeBoxRejected(int index) const;

public slots:
    void done(int r) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void setCaptions();
    void checkBoxClicked(int index);
    void fitKeepAspect();
    void placeControls();
    void placeFrame();
    QSize diagramSize() const;
    PreviewSource* source() const;
    void enableApply();
    void apply();
    void print();
    void save();
    bool writePicture(const QImage& image, const QString& destination, bool toClipboard);
    void reportNotSaved(int textId, const QString& fileName);
    void storeQuality();
    void markSizeBox(int index, bool rejected);

    DiagramLookup lookup_;
    bool printMode_ = false;
    int diagIndex_ = 0;
    int frameTarget_ = 0;
    int gripDrag_ = 0;
    bool pageDrag_ = false;
    bool legendMoved_ = false; // the legend box was dragged on this page
    QPointF dragStart_;
    QPointF lastMove_;
    QString focusText_;
    bool holdFocusChecks_ = false; // while a refusal moves the focus about
    bool resizeBusy_ = false;
    bool layoutWhileHidden_ = false;
    bool qualityStored_ = false;
    float lastRatio_ = 0;
    PreviewLayout layout_;
    QImage page_;

    std::array<QPushButton*, 3> cmd_{};
    std::array<QCheckBox*, 3> chkProp_{};
    std::array<QLineEdit*, 2> txtS_{};
    std::array<bool, 2> sizeRejected_{};
    std::array<QAction*, 2> orient_{};
    QLineEdit* txtT_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QLabel* labelTitle_ = nullptr;
    QLabel* labelOrientation_ = nullptr;
    std::array<QLabel*, 2> labelSize_{};
    std::array<QLabel*, 2> labelPx_{};
    QLabel* label3_ = nullptr;
    QLabel* label4_ = nullptr;
    QScrollBar* hScroll1_ = nullptr;
    QToolBar* tlbO_ = nullptr;
    printpreview::PageBackground* picB_ = nullptr;
    printpreview::PageView* picD_ = nullptr;
    Frame3D* fraArea_ = nullptr;
};
