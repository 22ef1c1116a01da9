#include "worksheet/resultline.h"

#include "engine/modparser.h"
#include "engine/textargs.h"
#include "engine/evalstate.h"
#include "engine/readingnotes.h"
#include "math/complexmath.h"
#include "math/numbertexts.h"
#include "matrixstore/matrixstore.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <cmath>
#include <optional>

namespace {

constexpr int kTitleText = 3930;    // "Fehler beim Berechnen"
constexpr int kFormulaError = 3931; // "Fehler in der Formel"
constexpr int kDateError = 3360;    // no time of day for this value
constexpr int kCalendarError = 3316; // no date of the calendar for this value
constexpr int kCutText = 3434;      // the text form was stopped, the matrix is stored whole
constexpr int kOverflowText = 3325; // the value reached the overflow value
constexpr int kZeroByZeroText = 3357; // 0/0 has no value, 0 is shown

const QString kBreak = QStringLiteral(" \\par\\par ");
const QString kCrLf = QStringLiteral("\r\n");
const QString kMiddleDot = QStringLiteral("·");

QString formatted(double x)
{
    return ComBas::formatNumber(x, ComBas::numberDisplay().numberFormat);
}

std::optional<double> numberOf(const QString& text)
{
    if (!rt::isNumeric(text))
        return std::nullopt;
    return rt::cdbl(text);
}

ResultLine message(const QString& reason)
{
    ResultLine line;
    line.kind = ResultLine::Kind::Message;
    line.messageBody = ComBas::resText(kFormulaError) + kBreak + reason;
    line.messageTitle = ComBas::resText(kTitleText);
    return line;
}

// Each sign `from` between two digits becomes `to`.
void replaceDecimalSigns(QString& text, QChar from, QChar to)
{
    for (qsizetype i = 1; i + 1 < text.size(); ++i)
        if (text[i] == from && text[i - 1].isDigit() && text[i + 1].isDigit())
            text[i] = to;
}

ResultLine lineOf(const QString& text)
{
    ResultLine line;
    line.kind = ResultLine::Kind::Line;
    line.text = text;
    return line;
}

// A number in its display form; a complex one as "a + i·b", "-i·b" ...
QString decimalText(double re, double im)
{
    QString text;
    if (im == 0.0) {
        text = formatted(re);
    } else {
        if (re != 0.0)
            text = formatted(re);
        if (im > 0)
            text += text.isEmpty() ? QString() : QStringLiteral(" + ");
        else
            text += text.isEmpty() ? QStringLiteral("-") : QStringLiteral(" - ");
        text += QLatin1Char('i') + kMiddleDot + formatted(std::fabs(im));
    }
    if (ComBas::numberDisplay().tenPowerNotation) {
        text.replace(QLatin1String("E-"), kMiddleDot + QStringLiteral("10^-"));
        text.replace(QLatin1String("E+"), kMiddleDot + QStringLiteral("10^"));
    }
    return text;
}

// A date for a whole value, a time for a value in [0, 1), else both. A value below 0 is a
// date before 30 Dec 1899.
ResultLine dateOrTime(double value, bool timeOnly)
{
    const bool time = timeOnly || (value >= 0 && value < 1);
    const double counted = time ? value - rt::fix(value) : value;
    if (counted < (time ? 0.0 : rt::minDateSerial) || counted > rt::maxDateSerial)
        return message(
            ComBas::resText(time ? kDateError : kCalendarError, ComBas::messageNumber(counted)));
    return lineOf(callargs::dateTimeText(counted)); // as the date functions read it back
}

// The one-line form of a matrix text for the formula display: decimal points, cells joined by
// commas, rows by semicolons, no blanks, in brackets, without the head; in one pass.
QString displayFormOfMatrix(QStringView text, const QString& caption)
{
    QString form(text.size() + 2, Qt::Uninitialized);
    QChar* out = form.data();
    *out++ = QLatin1Char('(');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ')
            continue;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            *out++ = QLatin1Char(';');
            ++i;
        } else {
            *out++ = c == u',' ? QChar(u'.') : c == u'\t' ? QChar(u',') : c;
        }
    }
    *out++ = QLatin1Char(')');
    form.truncate(out - form.constData());
    form.remove(caption + QStringLiteral(":=;"));
    return form;
}

ResultLine matrixLine(const StatementResult& result, const MatrixStore& matrices,
                      MatrixTextForm* matrixText, bool forDisplay)
{
    if (!matrixText || !matrices.isDataName(result.resultCaption))
        return {};
    const std::optional<int> id = matrices.findMatrix(result.resultCaption);
    if (!id)
        return {};
    // The line is a blank and the text form, made in place.
    ResultLine line;
    line.kind = ResultLine::Kind::Line;
    line.text = QStringLiteral(" ");
    matrixText->appendMatrixText(line.text, matrices.field(*id), QStringLiteral(" \t"), false,
                                 true, true, false, 0, QString());
    const QStringView text = QStringView(line.text).sliced(1);
    if (forDisplay)
        line.displayText = displayFormOfMatrix(text, result.resultCaption);
    line.displayCaption = result.resultCaption + QLatin1Char(':');
    // A text form stopped by Escape ends with "#".
    line.cut = text.endsWith(QLatin1Char('#'));
    line.text.append(kCrLf);
    return line;
}

// The result text of every type but 12, before the common step; Message or NoLine
// when no line is written.
ResultLine typedLine(const StatementResult& r, const std::optional<double>& value)
{
    const double v = value.value_or(0.0);
    switch (r.resultType) {
    case 0:
        return lineOf(value ? decimalText(v, r.imagPart) : r.valueText);
    case 1: {
        const modMathConversion::TextResult bin = modMathConversion::num2bin(v);
        return bin.errorText.isEmpty() ? lineOf(bin.text) : message(bin.errorText);
    }
    case 2:
        return lineOf(QString::number(quint32(rt::clng(v)), 8));
    case 3:
        return lineOf(QString::number(quint32(rt::clng(v)), 16).toUpper());
    case 4:
    case 6:
        return dateOrTime(v, r.resultType == 6);
    case 5: {
        const modMathConversion::TextResult roman = modMathConversion::num2roman(rt::cint(v));
        return roman.errorText.isEmpty() ? lineOf(roman.text) : message(roman.errorText);
    }
    case 7:
        return lineOf(v == 0 ? QStringLiteral("False") : QStringLiteral("True"));
    case 10:
        return r.resultComment.isEmpty() ? ResultLine{} : lineOf(r.resultComment);
    case 17: { // the polar form of the complex value
        double argument = 0.0;
        QString text = formatted(modMathGeneral::euler(v, r.imagPart, argument));
        if (argument != 0)
            text += kMiddleDot + QStringLiteral("EXP(i") + kMiddleDot + formatted(argument)
                + QLatin1Char(')');
        return lineOf(text);
    }
    case 20:
        return lineOf(r.resultComment);
    default:
        return lineOf(r.valueText);
    }
}

}  // namespace

QString notationText(int resultType, const QString& valueText)
{
    if (resultType != 1 && resultType != 2 && resultType != 3 && resultType != 5)
        return {};
    try {
        const ResultLine line = typedLine(
            {valueText, 0.0, resultType, {}, {}, false, false, {}, {}}, numberOf(valueText));
        return line.kind == ResultLine::Kind::Line ? line.text : QString();
    } catch (const checked::ArithmeticError&) {
        return {};
    }
}

ResultLine renderResultLine(const StatementResult& result, const MatrixStore& matrices,
                            MatrixTextForm* matrixText, bool forDisplay)
{
    const bool comma = ComBas::numberDisplay().decimalMode == 1;
    const QChar displayDecimal = comma ? QLatin1Char(',') : QLatin1Char('.');
    const QChar otherDecimal = comma ? QLatin1Char('.') : QLatin1Char(',');

    ResultLine line;
    if (result.resultType == 12) {
        line = matrixLine(result, matrices, matrixText, forDisplay);
    } else {
        try {
            // The value itself where the text is its 15 digits: rounding those again for the
            // display would move a digit beside a tie.
            const bool same = (result.resultType == 0 || result.resultType == 17) &&
                              result.value && rt::cstr(*result.value) == result.valueText;
            line = typedLine(result, same ? result.value : numberOf(result.valueText));
        } catch (const checked::ArithmeticError& e) {
            // Octal, hexadecimal and Roman forms hold 32 and 16 bits.
            line = message(ComBas::resText(e));
        }
        if (line.kind != ResultLine::Kind::Line)
            return line;
        if (result.resultType != 3)
            line.text = modParser::releaseTextArguments(
                modParser::normalizeFormula(line.text, false)); // a result, no call to read
        line.text.prepend(QLatin1Char(' '));
        if (!line.text.trimmed().isEmpty())
            line.displayText = line.text;
        line.displayCaption = result.resultCaption;
        // A comment on a number (digits it cannot have, a value below the range) follows it.
        if (result.resultType == 0 && !result.resultComment.isEmpty())
            line.text += kCrLf + result.resultComment;
    }
    // A date keeps its dots (01.03.2026) and a time its colons, whatever the decimal sign. The
    // comment of a command or a message is words: only the decimal signs of its numbers change,
    // not its punctuation (", complex parts").
    if (result.resultType == 10 || result.resultType == 20)
        replaceDecimalSigns(line.text, otherDecimal, displayDecimal);
    else if (result.resultType != ResultType::Date && result.resultType != ResultType::Time)
        line.text.replace(otherDecimal, displayDecimal);
    // A comment on a matrix (the empty cells of a load) follows it, its text as it stands.
    if (result.resultType == 12 && line.kind == ResultLine::Kind::Line &&
        !result.resultComment.isEmpty())
        line.text += result.resultComment + kCrLf;
    if (line.cut)
        line.text += ComBas::resText(kCutText, result.resultCaption) + kCrLf;
    // Commands and messages show no value.
    line.overflowed = result.overflowed && line.kind == ResultLine::Kind::Line &&
                      result.resultType != 10 && result.resultType != 20;
    const bool shown = line.kind == ResultLine::Kind::Line && result.resultType != 10 &&
                       result.resultType != 20;
    const auto comment = [&](int textId) {
        // A matrix text ends with its own line break.
        if (!line.text.endsWith(kCrLf))
            line.text += kCrLf;
        line.text += ComBas::resText(textId);
        if (result.resultType == 12)
            line.text += kCrLf;
    };
    if (line.overflowed)
        comment(kOverflowText);
    if (result.zeroByZero && shown)
        comment(kZeroByZeroText);
    // A command writes no line of its own, but how it was read is said all the same.
    const bool matrixLines = result.resultType == 12 && line.kind == ResultLine::Kind::Line;
    if (!result.notes.isEmpty() && line.kind == ResultLine::Kind::NoLine) {
        line.kind = ResultLine::Kind::Line;
        line.text.clear();
    }
    if (line.kind == ResultLine::Kind::Line) {
        QStringList notes = result.notes;
        // A date with slashes that the desktop reads the other way round.
        if (result.resultType == ResultType::Date)
            if (const QString note = readingnotes::slashDateResultNote(
                    line.text.section(kCrLf, 0, 0));
                !note.isEmpty() && !notes.contains(note))
                notes.append(note);
        for (const QString& note : std::as_const(notes)) {
            if (!line.text.isEmpty() && !line.text.endsWith(kCrLf))
                line.text += kCrLf;
            line.text += note;
            if (matrixLines)
                line.text += kCrLf;
        }
    }
    return line;
}
