#pragma once

#include <QString>

#include <functional>

// The progress text of long computations in the main window's status-bar panel "hint".
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    // With reset the kept task text and percentage are cleared first; an empty text then
    // returns. In percent mode the first text becomes the task text, a later numeric text
    // its percentage, which replaces every "%" of the task text. Texts in percent mode get the
    // cancel hint; a text outside it (the remark of finished work) stands alone.
    virtual void showProgress(const QString& text, int percentMode, bool reset) = 0;
    // Empties the panel (the kept texts stay).
    virtual void clearHint() {}
};

// The display itself: the kept texts and the line it writes through the panel sink.
class ProgressText final : public ProgressDisplay {
public:
    explicit ProgressText(std::function<void(const QString&)> panel = {})
        : panel_(std::move(panel))
    {
    }

    void showProgress(const QString& text, int percentMode, bool reset) override;
    void clearHint() override;
    // The text last written to the panel.
    const QString& shown() const { return shown_; }

private:
    void write(const QString& text);

    std::function<void(const QString&)> panel_;
    QString task_;
    QString percent_;
    QString shown_;
};
