#pragma once

// The picture of the message dialog and how it turns over like a card.
namespace ComBas {

// Pictures chosen by the style byte: front and back are numbers of the first list (1 information,
// 2 question, 3 warning, 4 error); a back above 50 is number back - 50 of the second list, the
// mirrored backs. 0 means no picture.
struct MsgPictures {
    int front = 0;
    int back = 0;
    bool turns = false;
};
MsgPictures msgPictures(int style);

// One card turn, driven by two timers: the turn timer (6000 ms, then every 12000 ms) starts a
// turn, the step timer (130 ms) narrows the picture by 4 pixels a step down to nothing, shows
// the other side, widens it again, pauses one double step on the back and turns back.
class CardFlip {
public:
    static constexpr int firstTurnMs = 6000;
    static constexpr int turnEveryMs = 12000;
    static constexpr int stepMs = 130;

    CardFlip(int size, int left) : width_(size), height_(size), left_(left) {}

    // The turn timer fired. Starts a turn unless one runs; answers the turn timer's next interval.
    int startTurn(bool stepTimerRunning);
    // The step timer fired. Answers its next interval, or 0 when the turn is complete.
    int step();

    int width() const { return width_; }
    int left() const { return left_; }
    bool backShown() const { return backShown_; }

private:
    int width_;
    int height_;
    int left_;
    double centre_ = 0;
    int flipStep_ = 2;
    int stepInterval_ = stepMs;
    bool backShown_ = false;
    bool pauseRequested_ = false;
};

} // namespace ComBas
