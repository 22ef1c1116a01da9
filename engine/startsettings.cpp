/*
 * Copies stored settings into the shared display and language values and into the evaluation
 * state, then returns the angle mode and the load result of the user constants. Numbers pass
 * through numberOf with the fallback 0, so an entry that holds no number counts as 0.
 */
#include "engine/startsettings.h"

#include "engine/evalstate.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/blanks.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"

#include <cmath>

namespace startsettings {
namespace {

double fieldNumber(int entry, int field)
{
    return numberOf(ComBas::recField(field, ComBas::readSetting(entry), true), 0);
}

} // namespace

double numberOf(const QString& text, double fallback)
{
    // A text can pass isNumeric and still fail to convert; it gives the fallback too.
    try {
        if (rt::isNumeric(text, ComBas::sysDecimal()))
            return rt::cdbl(text, ComBas::sysDecimal());
    } catch (const checked::ArithmeticError&) {
    }
    return fallback;
}

Read readEvaluationSettings(EvalState& state)
{
    // This comes first: numberOf reads every number below with this separator.
    ComBas::setSysDecimal(rt::decimalSeparator());
    ComBas::NumberDisplay& display = ComBas::numberDisplay();
    display.autoExponent = fieldNumber(53, 4) != 0;
    display.tenPowerNotation = fieldNumber(53, 17) != 0;
    const QString format = ComBas::trimBlanks(ComBas::readSetting(51));
    display.numberFormat = format.isEmpty() ? QStringLiteral("0.########") : format;
    // A decimal mode beyond any the options set reads as the point.
    const double decimalMode = numberOf(ComBas::readSetting(5), 0);
    // The bound keeps the rounded value inside int, and NaN fails the comparison and gives 0.
    display.decimalMode = std::abs(decimalMode) < 1e9 ? int(std::lround(decimalMode)) : 0;
    ComBas::langOffset =
        ComBas::readSetting(8).compare(QLatin1String("E"), Qt::CaseInsensitive) == 0 ? 3000 : 0;

    Read read;
    read.degrees = fieldNumber(2, 0) == 1;
    state.angleFactor = read.degrees ? kDegreeFactor : 1.0;
    read.constants = state.userConsts.load(UserConstants::defaultPath());
    return read;
}

} // namespace startsettings
