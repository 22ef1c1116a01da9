/*
 * Maps a style byte to its pictures and computes a card turn: startTurn fixes the centre, then
 * each step changes the width and recentres the picture until it answers 0.
 */
#include "services/ui/cardflip.h"

#include <cmath>

namespace ComBas {

MsgPictures msgPictures(int style)
{
    if (style <= 0 || style > 255)
        return {};
    if (style <= 100)
        return {style, 0, false};
    if (style <= 150) {
        const int n = style - 100;
        static constexpr int backs[] = {3, 1, 4, 3};
        return {n, n <= 4 ? backs[n - 1] : 0, true};
    }
    if (style <= 200)
        return {style - 150, 3, true};
    // Style 203 gives front 3 and back 53.
    return {style - 200, 50 + style - 200, true};
}

int CardFlip::startTurn(bool stepTimerRunning)
{
    if (stepTimerRunning)
        return turnEveryMs;
    flipStep_ = 2;
    centre_ = left_ + width_ / 2.0;
    backShown_ = false;
    stepInterval_ = stepMs;
    pauseRequested_ = false;
    return turnEveryMs;
}

int CardFlip::step()
{
    // The doubled interval has passed, so halving it restores the normal pace.
    if (pauseRequested_) {
        pauseRequested_ = false;
        stepInterval_ /= 2;
    }
    width_ -= 2 * flipStep_;
    if (width_ < 3 && flipStep_ > 0) {
        backShown_ = !backShown_;
        flipStep_ = -2;
    }
    bool done = false;
    // From size 32 the width reaches 0 after 8 steps and 32 after 16; the 17th overshoots to 36
    // and is cut back here.
    if (width_ > height_) {
        width_ = height_;
        if (backShown_) {
            flipStep_ = 2;
            stepInterval_ *= 2;
            pauseRequested_ = true;
        } else {
            done = true;
        }
    }
    width_ = width_ < 0 ? 0 : width_;
    left_ = static_cast<int>(std::lround(centre_ - width_ / 2.0));
    return done ? 0 : stepInterval_;
}

} // namespace ComBas
