#pragma once

#include "updater/commandline.h"
#include "updater/download.h"
#include "updater/servers.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace updater {
class AssistantLock;
}
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The update assistant's only window. Its timer runs the whole update once: wait for the main
// program to end, test the connection, download the installer, run it, delete it and offer to
// start the main program again.
class Form1 : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        QString programFolder; // holds the main program's lock and the download
        QString mainProgram;   // the executable started again after the update
        updater::Servers servers;
        // Starts a program on its own in a folder; false when it could not be started.
        std::function<bool(const QString& program, const QString& folder)> startProgram;
        // The wait before another connection attempt; the event loop keeps running.
        std::function<void(int ms)> pause;
        updater::DownloadLimits downloadLimits;
    };

    explicit Form1(Environment environment, QWidget* parent = nullptr);
    ~Form1() override;

    // The start: the labels and the language from the command line; enables the timer.
    void load(const QString& commandLine);
    // The update procedure the timer runs.
    void runUpdate();
    // The download's progress in bytes (total 0 when not known).
    void onProgress(qint64 progress, qint64 progressMax);
    // Connectivity test by FTP login; false when the user gave up.
    bool probeConnection();

    // Text id of the assistant's table in its language, "%1#&!" and "%2#&!" filled when given.
    QString resText(int id, const QString& value1 = {}, const QString& value2 = {}) const;
    // The shown texts of message box buttons ("Yes", "No", "Retry", "Cancel", "OK") in the
    // assistant's language, each with its letter.
    QStringList buttonCaptions(const QStringList& buttons) const;

    QTimer& tmrU() { return tmrU_; }
    QString installerPath() const { return installerPath_; }
    bool ended() const { return ended_; }

    QLabel* lblVersion;
    QLabel* lblProductName;
    QLabel* Label1;
    QLabel* Label6;
    QLabel* Label2;
    QLabel* Label3;
    QProgressBar* progBar;
    QPushButton* cmdCancel; // while the login or the download runs

    // While the installer runs: closing the window is refused until it has finished.
    bool installing() const { return installing_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A message box of the assistant, its buttons captioned in its language.
    int ask(const QString& text, const QString& title, const QStringList& buttons,
            bool onTop = false);
    enum class Outcome { Installed, Failed, StillRunning };
    enum class Fetched { Ok, Failed, Canceled, Mismatch };

    bool mainProgramEnded(); // false when the user cancelled the wait
    Fetched download();
    Outcome install();
    void showStep(QLabel* label, const QString& text);
    // Cancel beside the progress bar, with the focus, while a wait may be cancelled.
    void showCancel(bool shown);
    void end();

    Environment env_;
    std::optional<updater::UpdateOrder> order_;
    int textOffset_ = 0;
    QString installerPath_;
    QTimer tmrU_;
    QDialogButtonBox* cancelBox_;
    QNetworkAccessManager network_;
    bool ended_ = false;
    bool installing_ = false;
    std::unique_ptr<updater::AssistantLock> lock_; // taken when the update begins
};
