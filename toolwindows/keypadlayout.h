#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

struct KeywordTables;

// The keys of the on-screen keypad and their flow placement, without widgets. Lengths are
// twips.
namespace keypad {

constexpr int unit = 330;      // width of a 1-unit key, and the height of every key
constexpr int gap = 20;        // between keys and rows, and the margin of the key area
constexpr int groupGap = 120;  // above the function area, the constants and the user constants
constexpr int firstGroup = 3;  // the group items pkVIAV(3) to pkVIAV(10)
constexpr int lastGroup = 10;

// A key of k units.
constexpr int keyWidth(int units)
{
    return units * unit + gap * (units - 1);
}

enum class KeyAction { Insert, Evaluate, Backspace, Delete };

struct Key {
    QString caption;
    // The tooltip; nothing when the keyword tables do not know the function (the key keeps the
    // hint it had).
    std::optional<QString> hint;
    QString text; // what Insert puts at the caret
    KeyAction action = KeyAction::Insert;
    int width = unit;
    bool bold = false;
    int left = 0, top = 0;
};

struct UserConstantKey {
    QString name;
    QString description;
};

struct LayoutInput {
    std::array<bool, lastGroup + 1> groups{}; // by item index; 3 to 10 are used
    bool decimalComma = false;                // the display decimal setting
    const KeywordTables* keywords = nullptr;
    std::vector<UserConstantKey> userConstants;
    // The width of a text in the keypad's font, twips.
    std::function<double(const QString&)> textWidth;
    double areaWidth = 0; // the key area's width
};

struct Layout {
    std::vector<Key> keys; // in layout order: the members 1 to n
    double areaHeight = 0;
};

Layout layoutKeys(const LayoutInput& input);

} // namespace keypad
