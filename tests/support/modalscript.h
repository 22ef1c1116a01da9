#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Plays a user's part while modal dialogs run their own event loops: each step waits until its
// condition holds, checked on every pass of whichever loop runs, and then acts. An action runs
// from a fresh timer event, so that a modal loop it opens lets the script go on. A step that
// does not become ready within a wall-clock limit (however busy the machine) fails the test and
// closes every modal dialog, so the test ends.
class ModalScript : public QObject {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
        waiting_.start();
    }

    bool finished() const { return next_ == steps_.size() && acting_ == 0; }

    // The modal dialog in front, when it is a T.
    template <typename T> static T* front()
    {
        return qobject_cast<T*>(QApplication::activeModalWidget());
    }

private:
    static constexpr qint64 kStepLimitMs = 60000;

    void tick()
    {
        if (gaveUp_) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
            return;
        }
        if (next_ >= steps_.size())
            return;
        if (!steps_[next_].ready()) {
            if (waiting_.elapsed() > kStepLimitMs) {
                ADD_FAILURE() << "step " << next_ << " never became ready";
                gaveUp_ = true;
            }
            return;
        }
        waiting_.start();
        ++acting_;
        const std::size_t step = next_++;
        QTimer::singleShot(0, this, [this, step] {
            steps_[step].act();
            --acting_;
        });
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QElapsedTimer waiting_; // since the current step became the next one
    int acting_ = 0; // actions begun and not yet returned (one may wait in a modal loop)
    bool gaveUp_ = false;
    QTimer timer_;
};
