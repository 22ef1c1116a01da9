#pragma once

#include <QDialog>
#include <QFont>
#include <QPalette>

#include <map>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabBar;

// What the options dialog changes in the main window while it is open.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    // Task 5: the stored editor font and colours to the worksheet.
    virtual void refreshEditorFont() = 0;
    // Task 78: every window relabelled in the current language.
    virtual void relabelWindows() = 0;
    // angleFactor and the status-bar panel "WiMa".
    virtual void showAngleMode(bool degrees) = 0;
};

// The options dialog: number format and decimal separator, angle mode, exponent options, editor
// font and colours, content autosave, update check, large toolbar icons, fading, opacity and
// language, on two pages. Apply writes everything; cancel writes nothing.
class frmOption : public QDialog {
    Q_OBJECT
public:
    explicit frmOption(OptionsHost& host, QWidget* parent = nullptr);
    ~frmOption() override;

    // Opens the dialog modally. Asks modal::answer first (kind "options": 0 applies, any other
    // answer cancels).
    static void showModal(OptionsHost& host, QWidget* parent);

    // The Load handler up to the fade: size, pages, texts, lists and the stored values.
    void load();
    void relabelOptions();
    void placeControls();
    void loadOptions();
    void saveOptions();
    void applyClicked();  // cmdüber
    void cancelClicked(); // cmdZurück, Escape and the close box
    void tabClicked(int tab);
    void optLangClick();

    QCheckBox* chkN(int index) const { return chkN_.at(index); }
    QRadioButton* optW(int index) const { return optW_[index]; }
    QRadioButton* optLang(int index) const { return optLang_[index]; }
    QComboBox* cmbS(int index) const { return index == 0 ? cmbS0_ : cmbS19_; }
    QLabel* sampleLabel() const { return label4_; }
    QSlider* slider() const { return slider1_; }
    QTabBar* tabStrip() const { return tabStrip1_; }
    QWidget* page(int index) const { return pages_[index]; }
    int shownPage() const { return shownPage_; }
    QPushButton* applyButton() const { return cmdUeber_; }
    QPushButton* cancelButton() const { return cmdZurueck_; }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPages();
    void chooseBackColour();
    void chooseFont();
    void previewOpacity(int value);
    void finish(int result);

    OptionsHost& host_;
    QTabBar* tabStrip1_ = nullptr;
    QWidget* pages_[2] = {};
    std::map<int, QCheckBox*> chkN_;
    std::map<int, QLabel*> chkText_;
    QRadioButton* optW_[2] = {};
    QButtonGroup* angleGroup_ = nullptr;
    QRadioButton* optLang_[2] = {};
    QComboBox* cmbS0_ = nullptr;
    QComboBox* cmbS19_ = nullptr;
    QGroupBox* frame4_2_ = nullptr;
    QGroupBox* frame4_0_ = nullptr;
    QGroupBox* frame2_5_ = nullptr;
    QLabel* label4_ = nullptr;
    QLabel* label2_0_ = nullptr;
    QLabel* label2_74_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* cmdCol0_ = nullptr;
    QPushButton* cmdCol2_ = nullptr;
    QPushButton* command1_2_ = nullptr;
    QSlider* slider1_ = nullptr;
    QPushButton* cmdUeber_ = nullptr;
    QPushButton* cmdZurueck_ = nullptr;
    int shownPage_ = 0;
    bool loading_ = false;
    bool finished_ = false;
    // Apply stores the worksheet's font and colours only when the user changed them here: the
    // sample shows the dialog's own font where none is stored.
    QFont loadedFont_;
    QPalette loadedPalette_;
};
