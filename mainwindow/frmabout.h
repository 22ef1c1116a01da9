#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;

// The about box: product name and version, the program help, and links to the maker's pages.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // showHelp opens the program help (the main window's task 7).
    explicit frmAbout(std::function<void()> showHelp, QWidget* parent = nullptr);
    ~frmAbout() override;

    // Opens the box modally. Asks modal::answer first (kind "about"): any answer closes it.
    static void showModal(std::function<void()> showHelp, QWidget* parent);

    // The Load handler up to the fade: texts and version.
    void load();

    QLabel* lblProductName() const { return lblProductName_; }
    QLabel* lblVersion() const { return lblVersion_; }
    QPushButton* helpButton() const { return command1_; }
    QPushButton* okButton() const { return cmdOK_; }
    const QList<QLabel*>& linkLabels() const { return links_; }

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void underline(QLabel* link);

    std::function<void()> showHelp_;
    QWidget* picture6_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* lblProductName_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* moreProducts_ = nullptr;
    QList<QLabel*> links_;
    bool closed_ = false;
};
