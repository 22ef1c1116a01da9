/*
 * Turns the group ticks, the user constants and the stored texts into a flat list of keys with
 * positions, without touching a widget. layoutKeys starts one Flow cursor and passes it with the
 * key list through the block builders in a fixed order: number pad, operators, functions,
 * constants, user constants. The builders share the cursor and the list, so the order of these
 * calls decides both where a key sits and which member index it gets.
 */
#include "toolwindows/keypadlayout.h"

#include "platform/core/checked.h"
#include "services/blanks.h"
#include "services/names.h"
#include "services/texts.h"
#include "worksheet/keywords.h"

namespace keypad {

namespace {

constexpr int kDecimalHint = 1388, kNewLine = 1382, kNewLineHint = 1383, kBackHint = 1385,
              kDel = 1386, kDelHint = 1387;
constexpr int kOperatorWord = 1362, kFunctionWord = 1363, kConstantWord = 1364,
              kUserConstantWord = 1365;
// A text pair is named by its even id k, and its symbol or syntax stands at k + 1. The loops
// therefore step by 2, and each upper bound is the first id of the last pair: the last operator is
// 2124 with its symbol at 2125.
constexpr int kFirstOperator = 2108, kLastOperator = 2124;
constexpr int kFirstFunction = 2000, kLastFunction = 2104;
constexpr int kFirstConstant = 2210, kLastConstant = 2378;

// The function groups by the range of their text pairs.
int functionGroup(int k)
{
    // The caller passes the even id of a pair, so the limit 2013 makes 2012 the last pair of group
    // 5 and 2014 the first of group 6.
    if (k <= 2013)
        return 5;
    if (k <= 2049)
        return 6;
    if (k <= 2081)
        return 7;
    return 8;
}

QString withoutBrackets(QString text)
{
    return text.remove(u'(');
}

// Places keys in rows that wrap at the key area's width.
class Flow {
public:
    explicit Flow(double areaWidth) : areaWidth_(areaWidth) {}

    void newBlock(int spacing)
    {
        x_ = gap;
        // y_ is the top of the current row, so the step includes that row's height even if no key
        // was placed in it. From 20, a spacing of groupGap leads to 20 + 330 + 120 = 470.
        y_ += unit + spacing;
    }

    void place(Key key, std::vector<Key>& keys)
    {
        // The x_ > gap test lets a key wider than the whole area stand at the start of a row
        // without an empty row above it. In an area of 1000, keys of 330 go to 20 and 370; a third
        // would end at 720 + 330 = 1050, so it wraps.
        if (x_ > gap && x_ + key.width > areaWidth_) {
            x_ = gap;
            y_ += unit + gap;
        }
        key.left = int(x_);
        key.top = int(y_);
        x_ += key.width + gap;
        keys.push_back(std::move(key));
    }

    double y() const { return y_; }

private:
    double areaWidth_;
    double x_ = gap;
    double y_ = gap;
};

Key insertKey(const QString& caption, const QString& hint, const QString& text, int units,
              bool bold)
{
    return {caption, hint, text, KeyAction::Insert, keyWidth(units), bold};
}

void numberPad(const LayoutInput& in, Flow& flow, std::vector<Key>& keys)
{
    const QString chars = QStringLiteral("1234567890.;()=");
    for (const QChar c : chars) {
        if (c == u'.') {
            const QString dec = in.decimalComma ? QStringLiteral(",") : QStringLiteral(".");
            flow.place(insertKey(dec, ComBas::resText(kDecimalHint), dec, 1, true), keys);
        } else if (c == u'=') {
            flow.place({u"="_qs, u"="_qs, u"="_qs, KeyAction::Evaluate, unit, true}, keys);
        } else {
            flow.place(insertKey(c, c, c, 1, true), keys);
        }
    }
    flow.place(insertKey(ComBas::resText(kNewLine),
                         ComBas::resText(kNewLineHint) + QStringLiteral(" [Shift + Enter]"),
                         QStringLiteral("\r\n"), 3, false),
               keys);
    // The backspace arrow, or "<-" where the font has no glyph of any width for it.
    QString back = QStringLiteral("\u232B");
    if (in.textWidth && in.textWidth(back) < in.textWidth(QStringLiteral("|")))
        back = QStringLiteral("<-");
    flow.place({back, ComBas::resText(kBackHint), QString(), KeyAction::Backspace, keyWidth(2), true},
               keys);
    flow.place({ComBas::resText(kDel), ComBas::resText(kDelHint), QString(), KeyAction::Delete,
                keyWidth(2), false},
               keys);
}

void operators(Flow& flow, std::vector<Key>& keys)
{
    for (int k = kFirstOperator; k <= kLastOperator; k += 2) {
        const QString text = ComBas::resText(k + 1);
        if (ComBas::trimBlanks(text).isEmpty())
            continue;
        // The caption loses its opening bracket, while the inserted text keeps it.
        flow.place(insertKey(withoutBrackets(text),
                             ComBas::resText(kOperatorWord) + QStringLiteral(": ") + ComBas::resText(k), text, 1,
                             true),
                   keys);
    }
}

void functions(const LayoutInput& in, Flow& flow, std::vector<Key>& keys)
{
    for (int k = kFirstFunction; k <= kLastFunction; k += 2) {
        const QString syntax = ComBas::resText(k + 1);
        if (ComBas::trimBlanks(syntax).isEmpty() || !in.groups[std::size_t(functionGroup(k))])
            continue;
        Key key;
        try {
            QString name = syntax;
            key.caption = ComBas::funcCaption(name, true);
        } catch (const checked::ArithmeticError&) {
            key.caption.clear(); // a syntax text without "(" names no function
        }
        QString opening = syntax;
        key.text = ComBas::funcCaption(opening, false);
        // Both tables must know the caption. Otherwise the hint stays unset, which is not the same
        // as an empty hint.
        if (in.keywords && in.keywords->keywordCaptions.contains(key.caption) &&
            in.keywords->keywordSyntax.contains(key.caption))
            key.hint = ComBas::resText(kFunctionWord) + QStringLiteral(": ") +
                       in.keywords->keywordCaptions.value(key.caption) + QStringLiteral(", Syntax: ") +
                       in.keywords->keywordSyntax.value(key.caption);
        key.width = keyWidth(key.caption.size() > 4 ? 3 : 2);
        flow.place(std::move(key), keys);
    }
}

void constants(Flow& flow, std::vector<Key>& keys)
{
    for (int k = kFirstConstant; k <= kLastConstant; k += 2) {
        const QString symbol = ComBas::resText(k + 1);
        if (ComBas::trimBlanks(symbol).isEmpty())
            continue;
        // The value behind "|" defines the constant; only its name is inserted.
        const QString text = symbol.section(u'|', 0, 0);
        flow.place(insertKey(withoutBrackets(text),
                             ComBas::resText(kConstantWord) + QStringLiteral(": ") + ComBas::resText(k), text, 2,
                             false),
                   keys);
    }
}

void userConstants(const LayoutInput& in, Flow& flow, std::vector<Key>& keys)
{
    for (const UserConstantKey& c : in.userConstants) {
        const double described = in.textWidth ? in.textWidth(c.description) : 0;
        // One unit is added to the whole steps of 310 twips in the description: 700 twips give 2 +
        // 1 = 3 units. Without a measuring function the key is 1 unit wide.
        const int units = int(described / (unit - gap)) + 1;
        flow.place(insertKey(c.name,
                             ComBas::resText(kUserConstantWord) + QStringLiteral(": ") + c.description, c.name,
                             units, false),
                   keys);
    }
}

} // namespace

Layout layoutKeys(const LayoutInput& in)
{
    Layout layout;
    Flow flow(in.areaWidth);
    if (in.groups[3])
        numberPad(in, flow, layout.keys);
    if (in.groups[4]) {
        flow.newBlock(gap);
        operators(flow, layout.keys);
    }
    // The function area takes its row and gap even when none of its groups is shown.
    flow.newBlock(groupGap);
    functions(in, flow, layout.keys);
    if (in.groups[9]) {
        flow.newBlock(groupGap);
        constants(flow, layout.keys);
    }
    // With no user constants the block is skipped, so it adds neither row nor gap.
    if (in.groups[10] && !in.userConstants.empty()) {
        flow.newBlock(groupGap);
        userConstants(in, flow, layout.keys);
    }
    // y() is the top of the last row, so its height and the lower margin are added. With no group
    // shown this gives 470 + 330 + 20 = 820.
    layout.areaHeight = flow.y() + unit + gap;
    return layout;
}

} // namespace keypad
