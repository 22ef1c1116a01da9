#include "tests/driver/evaldriver.h"

#include "engine/modparser.h"
#include "functions/functionlibrary.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"
#include "worksheet/resultline.h"

#include <QStringList>

namespace {

constexpr double kPi = 3.14159265358979;

bool settingFlag(const QString& record, int field)
{
    return rt::val(ComBas::recField(field, record, true)) != 0.0;
}

// The evaluation settings of the start-up: angle mode, number display, decimal mode,
// language and the user constants.
void readStartupSettings(EvalState& state)
{
    ComBas::setSysDecimal(rt::decimalSeparator());
    ComBas::NumberDisplay& display = ComBas::numberDisplay();
    const QString views = ComBas::readSetting(53);
    display.autoExponent = settingFlag(views, 4);
    display.tenPowerNotation = settingFlag(views, 17);

    const bool degrees = rt::val(ComBas::recField(0, ComBas::readSetting(2), true)) == 1.0;
    state.angleFactor = degrees ? kPi / 180.0 : 1.0;

    const QString format = ComBas::readSetting(51);
    display.numberFormat = format.trimmed().isEmpty() ? QStringLiteral("0.########") : format;

    const QString decimal = ComBas::readSetting(5);
    display.decimalMode = rt::isNumeric(decimal) ? rt::clng(rt::cdbl(decimal)) : 0;

    const QString lang = ComBas::readSetting(8);
    ComBas::langOffset = lang.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0 ? 3000 : 0;

    state.userConsts.load(UserConstants::defaultPath());
}

void applyOptions(EvalState& state, const EvalDriver::Options& options)
{
    ComBas::NumberDisplay& display = ComBas::numberDisplay();
    if (!options.lang.isEmpty())
        ComBas::langOffset = options.lang == QLatin1String("en") ? 3000 : 0;
    if (!options.angle.isEmpty())
        state.angleFactor = options.angle == QLatin1String("deg") ? kPi / 180.0 : 1.0;
    if (!options.decimal.isEmpty())
        display.decimalMode = options.decimal == QLatin1String("comma") ? 1 : 0;
    if (!options.format.isEmpty())
        display.numberFormat = options.format;
}

// One line for output: line breaks inside a result are written as "\n".
QString oneLine(QString text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    return text;
}

}  // namespace

// Keeps the message the evaluation would show instead of showing it.
class EvalDriver::CapturedMessages : public MessageDisplay {
public:
    void showMessage(const QString& body, const QString&, const QString&, const QString&,
                     int) override
    {
        last = body;
    }
    QString last;
};

EvalDriver::EvalDriver(const Options& options)
    : messages_(std::make_unique<CapturedMessages>())
{
    modParser::initParser(state_, 8);
    state_.dispatcher = &builtinFunctions();
    state_.messages = messages_.get();
    readStartupSettings(state_);
    applyOptions(state_, options);
}

EvalDriver::~EvalDriver() = default;

QString EvalDriver::evaluateLine(const QString& line)
{
    // The worksheet evaluates nothing for a line without text.
    if (line.trimmed().isEmpty())
        return QStringLiteral("-");
    messages_->last.clear();
    const QString formula = modParser::normalizeFormula(line, true);
    QString varList;
    StatementResult result;
    state_.resultCaption = formula;
    result.valueText = modParser::evalFormula(state_, formula, varList, true, result.imagPart);
    if (!state_.evalErrorText.isEmpty())
        return QStringLiteral("! ") + ComBas::rtfToPlain(messages_->last);

    result.resultType = state_.resultType;
    result.resultComment = state_.resultComment;
    result.resultCaption = state_.resultCaption;
    const ResultLine rendered = renderResultLine(result, state_.matrices, nullptr);
    switch (rendered.kind) {
    case ResultLine::Kind::Line:
        return oneLine(rendered.text);
    case ResultLine::Kind::Message:
        return QStringLiteral("! ") + ComBas::rtfToPlain(rendered.messageBody);
    case ResultLine::Kind::NoLine:
        break;
    }
    return QStringLiteral("-");
}

QString checkOptions(const EvalDriver::Options& options)
{
    struct Choice {
        const char* option;
        const QString& value;
        QStringList allowed;
    };
    const Choice choices[] = {
        {"--lang", options.lang, {"de", "en"}},
        {"--angle", options.angle, {"rad", "deg"}},
        {"--decimal", options.decimal, {"point", "comma"}},
    };
    for (const Choice& c : choices) {
        if (!c.value.isEmpty() && !c.allowed.contains(c.value))
            return QStringLiteral("%1 takes %2, not \"%3\"")
                .arg(QLatin1String(c.option), c.allowed.join(QLatin1Char('|')), c.value);
    }
    return {};
}
