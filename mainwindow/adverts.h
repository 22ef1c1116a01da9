#pragma once

#include <QString>

#include <random>

// The advert rotation of the main window: records of the text table (count in text 3099, then
// five texts per advert from 3100: hint, address, blank, "normal;hover" picture numbers, blank).
namespace mainwindow {

class AdvertRotation {
public:
    int adIndex = 0; // the current advert, from 1; 0 before the first step
    int adCount = 0; // adverts of the current language

    // One rotation step: the next advert, after the last one the first.
    void step();
    // The previous advert, from the first one to the last.
    void back();
    // Takes the count from text 3099 (a text that is no number leaves it) and sets the index to
    // a random advert before the next step; the rotation's own generator draws it.
    void restart();
    // The same with the start drawn by the caller: random in [0, 1).
    void restart(const QString& countText, double random);

    // Number of the advert's normal (or hover) picture; 0 when the record has none.
    int pictureNumber(bool hover) const;
    QString hint() const;    // j = 0
    QString address() const; // j = 1

private:
    QString recordText(int j) const;
    std::mt19937 random_{std::random_device{}()};
};

} // namespace mainwindow
