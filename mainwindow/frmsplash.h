#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

// The start-up window: sets the text language and the window opacity for the whole program,
// shows the product name and the version, and when its timer fires loads the main window and
// closes itself.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    // loadMain creates (where showMain did not) and loads the main window; intervalMs is the
    // wait before (5000 ms). showMain, run as the splash comes up, shows the main window that
    // takes the keys typed meanwhile and returns it: the splash takes no keyboard.
    explicit frmSplash(std::function<void()> loadMain, int intervalMs = 5000,
                       std::function<QWidget*()> showMain = {});
    ~frmSplash() override;

    // The Load handler: opacity and language from the settings, the captions, then shown with
    // the timer running.
    void load();
    // The timer's handler; runs once.
    void timer1Timer();

    QTimer& timer1() { return timer1_; }
    QLabel* lblVersion() const { return lblVersion_; }
    QLabel* lblProductName() const { return lblProductName_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> loadMain_;
    std::function<QWidget*()> showMain_;
    int intervalMs_;
    QTimer timer1_;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblProductName_ = nullptr;
};
