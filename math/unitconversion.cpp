#include "math/unitconversion.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QStringList>

#include <cmath>
#include <iterator>

namespace modMathConversion {

namespace {

constexpr int kCategoryNamesText = 1298;
constexpr int kUnitNamesText = 1299;
constexpr int kUnknownUnitsText = 3365;
constexpr int kNotInTableText = 3715; // a unit not in the table, and where the table is listed
constexpr int kUnknownPrefixText = 3366;
constexpr int kNearestUnitText = 3889; // a refused unit and the nearest the table has
constexpr int kSeveralKindsText = 3369;
constexpr int kSeveralKindsNoNamesText = 3370;

constexpr int kArea = 1;
constexpr int kVolume = 2;
constexpr int kEnergy = 6;

// One text per category: items "name,symbol,factor" separated by ";". A name or symbol "$n" is
// item n of the unit-name list, a symbol "#n" the character with code n. Units with an exact
// definition have it to the last digit of a double (inch 0.0254 m, pound 0.45359237 kg, the
// astronomical unit 149597870700 m, the Julian light year, pi for the angles, the IT calorie for
// coal, 101325/760 Pa for the torr); the physical constants are those of their CODATA edition.
const char* const kCategoryTexts[] = {
    // length
    "$0,m,1;zoll,#34,0.0254;inch,in,0.0254;Yard,yard,0.9144;$1,ft,0.3048;$2,A,1e-10;"
    "$3,line,0.0022558;$4,$5,1609.344;$6,P,0.000375;$6,pt,0.00035277777777777776;$7,sm,1852;"
    "$30,a0,5.291772108e-11;Astronomische Einheit,AE,149597870700;"
    "Astronomical unit,AU,149597870700;Lichtjahr,Lj,9460730472580800;light year,ly,9460730472580800;"
    "$31,ls,299792458;$32,lm,17987547480;$33,lh,1079252848800;Parsec,Pc,30856775814913673;"
    "Dick,dick,0.254;$8,fm,1.8288;Rute,R,3.7663;Sun,sun,0.030303030303030304;Werst,werst,1066.8",
    // area
    "$49,sqm,1;$49,m^2,1;$50,ha,10000;$51,ar,100;Square yard,sqyd,0.83612736;"
    "Square feet,sqft,0.09290304;Square inch,sqin,0.00064516;"
    "Megabarn,mb,1e-22;Barn,b,1e-28",
    // volume
    "$52,m^3,1;Liter,l,0.001",
    // angle
    "$9,rad,1;deg,°,0.017453292519943295;$11,gon,0.015707963267948967;$10,1,6.283185307179586",
    // rotations
    "1/s,1/s,1;Hertz,Hz,1;1/min,rpm,0.016666666666666666;1/h,1/h,0.00027777777777777778",
    // force
    "Newton,N,1;Dyn,dyn,1e-5;Pond,p,0.00980665;Poundal,pdl,0.138254954376;"
    "Pound force,lbf,4.4482216152605",
    // energy
    "Joule,J,1;$12,Nm,1;$13,Ws,1;$14,Wh,3600;$15,eV,1.602176462e-19;$16,SKE,29307600;"
    "$17,cal,4.184;Erg,erg,0.1e-6;Rydberg,Ry,2.179872e-18;Hartree,H,4.35974381e-18;"
    "$34,Kayser,1.98644544043741E-23;$34,1/cm,1.98644544043741E-23;"
    "$34,cm^-1,1.98644544043741E-23;$53,m_ph,1.98644544043741E-25",
    // mass
    "Gramm,g,1;$18,t,1e6;$19,carat,0.2;$20,Ztr,50000;$21,dz,100000;$22,dt,100000;"
    "$23,oz,28.349523125;Pound,lb,453.59237;Pfund,Pfund,500;$24,u,1.660538782e-24;"
    "$25,mp,1.67262158e-24;$26,mn,1.67492716e-24;$27,me,9.10938188e-28;$28,mE,5.974e27;"
    "$29,mS,1.989e33",
    // speed
    "$44,m/s,1;$45,m/h,0.00027777777777777778;$46,kn,0.51444444444444444;$47,c0,299792458;"
    "$48,mph,0.44704",
    // temperature: scale codes
    "Kelvin,K,1;Celsius,C,2;Rankine,Ra,3;Fahrenheit,F,4;Delisle,De,5;Newton,N,6;Réaumur,Re,7;"
    "Romer,Ro,8",
    // pressure
    "Pascal,Pa,1;Bar,bar,1e5;$35,at,98066.5;$36,atm,101325;Torr,torr,133.32236842105263;$37,mHg,133322.387415;"
    "$38,mWS,9806.65;$39,psi,6894.757293168361;$40,N/sqm,1;$40,N/m²,1",
    "Volt,V,1",
    "Farad,F,1",
    // power
    "Watt,W,1;Volt Ampere,VA,1;$41,PS,735.49875;$42,pm/s,9.80665e-3;$43,cal/h,1.163e-3",
    // magnetic field
    "Tesla,T,1;Gauß,G,0.0001;Gauss,Gs,0.0001;Oersted,Oe,0.0001",
};

struct Prefix {
    const char16_t* name;
    char16_t symbol; // 0: none
    int power;
};

constexpr Prefix kPrefixes[] = {
    {u"yocto", u'y', -24}, {u"zepto", u'z', -21}, {u"atto", u'a', -18}, {u"femto", u'f', -15},
    {u"pico", u'p', -12},  {u"nano", u'n', -9},   {u"micro", u'µ', -6}, {u"milli", u'm', -3},
    {u"centi", u'c', -2},  {u"deci", u'd', -1},   {u"deca", 0, 1},      {u"deka", 0, 1},
    {u"da", 0, 1},         {u"hecto", u'h', 2},   {u"kilo", u'k', 3},   {u"mega", u'M', 6},
    {u"giga", u'G', 9},    {u"tera", u'T', 12},   {u"peta", u'P', 15},  {u"exa", u'E', 18},
    {u"zetta", u'Z', 21},  {u"yotta", u'Y', 24},
};

QString listItem(const QStringList& list, const QString& field)
{
    const int n = field.mid(1).toInt();
    return n >= 0 && n < list.size() ? list[n] : QString();
}

// A temperature in kelvin from the scale with the code, and back.
double toKelvin(int code, double v)
{
    switch (code) {
    case 2: return v + 273.15;
    case 3: return v / 1.8;
    case 4: return (v + 459.67) / 1.8;
    case 5: return 373.15 - 2 * v / 3;
    case 6: return v * 100 / 33 + 273.15;
    case 7: return v * 1.25 + 273.15;
    case 8: return (v - 7.5) * 40 / 21 + 273.15;
    default: return v;
    }
}

double fromKelvin(int code, double v)
{
    switch (code) {
    case 2: return v - 273.15;
    case 3: return v * 1.8;
    case 4: return v * 1.8 - 459.67;
    case 5: return (373.15 - v) * 1.5;
    case 6: return (v - 273.15) * 0.33;
    case 7: return (v - 273.15) * 0.8;
    case 8: return (v - 273.15) * 21 / 40 + 7.5;
    default: return v;
    }
}

// Which categories a restriction allows.
bool allowed(const QString& restriction, int category)
{
    if (restriction.startsWith(QLatin1Char('#'))) return restriction.mid(1).toInt() == category;
    return !(QLatin1Char(';') + restriction)
                .contains(QLatin1Char(';') + QString::number(category) + QLatin1Char(';'));
}

// The name of the unit found by its name or its symbol.
QString unitName(const UnitCategories& table, const FoundUnit& found)
{
    for (const Unit& u : table[size_t(found.category)])
        if (u.symbol == found.unit || u.name.compare(found.unit, Qt::CaseInsensitive) == 0)
            return u.name;
    return found.unit;
}

QString categoryName(int category)
{
    return ComBas::resText(kCategoryNamesText).split(QLatin1Char(',')).value(category);
}

} // namespace

UnitCategories buildUnitTable()
{
    const QStringList unitNames = ComBas::resText(kUnitNamesText).split(QLatin1Char(','));
    UnitCategories table;
    for (const char* text : kCategoryTexts) {
        std::vector<Unit> units;
        const QStringList items = QString::fromUtf8(text).split(QLatin1Char(';'));
        for (const QString& item : items) {
            const QStringList fields = item.split(QLatin1Char(','));
            const QString name = fields.value(0).trimmed();
            const QString symbol = fields.value(1).trimmed();
            Unit u;
            u.name = name.startsWith(QLatin1Char('$')) ? listItem(unitNames, name) : name;
            if (symbol.startsWith(QLatin1Char('#')))
                u.symbol = QChar(symbol.mid(1).toInt());
            else if (symbol.startsWith(QLatin1Char('$')))
                u.symbol = listItem(unitNames, symbol);
            else
                u.symbol = symbol;
            u.factor = rt::val(fields.value(2));
            units.push_back(u);
        }
        table.push_back(std::move(units));
    }
    return table;
}

QString shownName(const QString& name)
{
    static const std::pair<const char16_t*, const char16_t*> english[] = {
        {u"zoll", u"inch"},
        {u"Astronomische Einheit", u"Astronomical unit"},
        {u"Lichtjahr", u"Light year"},
        {u"Rute", u"Prussian rod"},
        {u"Werst", u"Verst"},
        {u"Gramm", u"Gram"},
        {u"Pfund", u"Metric pound"},
        {u"Gauß", u"Gauss"},
    };
    if (ComBas::langOffset == 0)
        return name;
    for (const auto& [german, inEnglish] : english)
        if (name == QStringView(german))
            return QString::fromUtf16(inEnglish);
    return name;
}

QString unitListText(const UnitCategories& table)
{
    static const QString crlf = QStringLiteral("\r\n");
    const QStringList categories = ComBas::resText(kCategoryNamesText).split(QLatin1Char(','));
    QString text;
    for (size_t c = 0; c < table.size(); ++c) {
        text += crlf + categories.value(qsizetype(c)).toUpper() + QLatin1Char(':') + crlf;
        for (const Unit& u : table[c]) {
            QString name = shownName(u.name);
            if (!name.isEmpty()) name[0] = name[0].toUpper();
            text += u.symbol.leftJustified(7, QLatin1Char(' '), true) +
                    rt::cstr(u.factor).leftJustified(25, QLatin1Char(' '), true) + name + crlf;
        }
    }
    return text;
}

std::optional<double> prefixFactor(const QString& prefix)
{
    QString t = prefix.trimmed();
    t.replace(QChar(0x03BC), QChar(0x00B5));
    if (t.size() == 1) {
        const QChar c = t[0];
        if (c == QLatin1Char('-') || c == QLatin1Char('0')) return 1.0;
        for (const Prefix& p : kPrefixes)
            if (p.symbol != 0 && c == QChar(p.symbol)) return std::pow(10.0, p.power);
        return std::nullopt;
    }
    if (t.isEmpty()) return 1.0;
    for (const Prefix& p : kPrefixes)
        if (t.compare(QStringView(p.name), Qt::CaseInsensitive) == 0)
            return std::pow(10.0, p.power);
    return std::nullopt;
}

QString unknownPrefixText(const QString& prefix)
{
    return ComBas::resText(kUnknownPrefixText, prefix);
}

double PrefixConversion::apply(double x) const
{
    return checked::divide(checked::finite(x * from), to);
}

std::optional<PrefixConversion> findPrefixConversion(const QString& from, const QString& to,
                                                     QString& errorText)
{
    const std::optional<double> ft = prefixFactor(to);
    const std::optional<double> ff = prefixFactor(from);
    if (!ff || !ft) {
        errorText = unknownPrefixText(ff ? to : from);
        return std::nullopt;
    }
    return PrefixConversion{*ff, *ft};
}

double prefix(double x, const QString& from, const QString& to, QString& errorText)
{
    const std::optional<PrefixConversion> p = findPrefixConversion(from, to, errorText);
    return p ? p->apply(x) : 0.0;
}

std::optional<FoundUnit> findUnit(const UnitCategories& table, const QString& text,
                                  const QString& restriction)
{
    // The longest name or symbol of a category that the text ends with: "fm" is the fathom as
    // the table lists it, not a femtometre, and "sm" no metre with an unknown prefix.
    for (const bool byName : {true, false}) {
        for (size_t c = 0; c < table.size(); ++c) {
            if (!allowed(restriction, int(c))) continue;
            const Unit* found = nullptr;
            for (const Unit& u : table[c]) {
                const QString& end = byName ? u.name : u.symbol;
                if (end.isEmpty() || text.size() < end.size()) continue;
                if (!text.endsWith(end, byName ? Qt::CaseInsensitive : Qt::CaseSensitive)) continue;
                const QString& best = found ? (byName ? found->name : found->symbol) : QString();
                if (!found || end.size() > best.size()) found = &u;
            }
            if (found) {
                const QString& end = byName ? found->name : found->symbol;
                return FoundUnit{text.left(text.size() - end.size()), int(c), end, found->factor};
            }
        }
    }
    return std::nullopt;
}

double Conversion::apply(double x) const
{
    using checked::divide;
    using checked::finite;
    if (category == kTemperature) {
        const double v = fromKelvin(int(ft), toKelvin(int(ff), finite(x * pf)));
        return divide(finite(v), pt);
    }
    if (fromWavelength || toWavelength) {
        const double e = fromWavelength ? divide(divide(ff, pf), x) : finite(ff * x * pf);
        return toWavelength ? divide(divide(ft, pt), e) : divide(divide(e, ft), pt);
    }
    return divide(divide(finite(ff * x * pf), ft), pt);
}

namespace {

// One category that holds both units, with the units as named in it (prefix and unit name).
struct Combination {
    Conversion conversion;
    QString fromName, toName;
};

std::vector<Combination> combinations(const UnitCategories& table, const QString& from,
                                      const QString& to)
{
    std::vector<Combination> found;
    QString excluded;
    while (const std::optional<FoundUnit> a = findUnit(table, from, excluded)) {
        excluded += QString::number(a->category) + QLatin1Char(';');
        const std::optional<FoundUnit> b =
            findUnit(table, to, QLatin1Char('#') + QString::number(a->category));
        if (!b) continue;
        const std::optional<double> pt = prefixFactor(b->prefix);
        const std::optional<double> pf = prefixFactor(a->prefix);
        if (!pt || !pf) continue;
        found.push_back({Conversion{a->category, a->factor, b->factor, *pf, *pt},
                         a->prefix + unitName(table, *a), b->prefix + unitName(table, *b)});
    }
    return found;
}

// Several categories hold both units: which they are, and, where the units' names tell them
// apart, how to write the first one.
QString severalKindsText(const UnitCategories& table, const QString& from, const QString& to,
                         const std::vector<Combination>& found)
{
    QStringList kinds;
    for (const Combination& c : found)
        kinds << categoryName(c.conversion.category) + QStringLiteral(" (") + c.fromName +
                     QStringLiteral(", ") + c.toName + QLatin1Char(')');
    const Combination& first = found.front();
    const bool namesChoose = combinations(table, first.fromName, first.toName).size() == 1;
    const QStringList values = {ComBas::rtfEscape(from), ComBas::rtfEscape(to),
                                ComBas::rtfEscape(kinds.join(QStringLiteral(", "))),
                                ComBas::rtfEscape(first.fromName + QStringLiteral("; ") + first.toName)};
    return ComBas::resText(namesChoose ? kSeveralKindsText : kSeveralKindsNoNamesText, values);
}

} // namespace

namespace {

// Whether the table reads the text as a unit, with a prefix it knows.
bool readsAsUnit(const UnitCategories& table, const QString& text)
{
    QString excluded;
    while (const std::optional<FoundUnit> u = findUnit(table, text, excluded)) {
        if (prefixFactor(u->prefix))
            return true;
        excluded += QString::number(u->category) + QLatin1Char(';');
    }
    return false;
}

// The unit of the table nearest to a text it does not read: the same letters in other
// capitals, without a degree sign ("°C" is C, "Mpc" is MPc), or a prefix symbol before such a
// unit. Empty when there is none.
QString nearestUnit(const UnitCategories& table, const QString& text)
{
    QString bare = text;
    bare.remove(QChar(0x00B0));
    bare = bare.trimmed();
    if (bare.isEmpty())
        return QString();
    for (const bool withPrefix : {false, true}) {
        for (const std::vector<Unit>& units : table) {
            for (const Unit& u : units) {
                if (u.symbol.isEmpty())
                    continue;
                if (!withPrefix) {
                    if (bare.compare(u.symbol, Qt::CaseInsensitive) == 0 && bare != text)
                        return u.symbol;
                    continue;
                }
                if (bare.size() != u.symbol.size() + 1 ||
                    !bare.endsWith(u.symbol, Qt::CaseInsensitive))
                    continue;
                for (const Prefix& p : kPrefixes)
                    if (p.symbol != 0 && bare[0] == QChar(p.symbol))
                        return QChar(p.symbol) + u.symbol;
            }
        }
    }
    return QString();
}

QString unknownUnitsText(const UnitCategories& table, const QString& from, const QString& to)
{
    QString text = ComBas::resText(kUnknownUnitsText);
    for (const QString& unit : {from, to}) {
        if (readsAsUnit(table, unit))
            continue;
        const QString nearest = nearestUnit(table, unit);
        if (!nearest.isEmpty() && readsAsUnit(table, nearest))
            return text + QStringLiteral(" \\par ") +
                   ComBas::resText(kNearestUnitText,
                                   QStringList{ComBas::rtfEscape(unit), ComBas::rtfEscape(nearest)});
    }
    // None near: the first unit not in the table is named, and where the table stands.
    for (const QString& unit : {from, to})
        if (!unit.trimmed().isEmpty() && !readsAsUnit(table, unit))
            return text + QStringLiteral(" \\par ") +
                   ComBas::resText(kNotInTableText, ComBas::rtfEscape(unit));
    return text;
}

} // namespace

std::optional<Conversion> findConversion(const UnitCategories& table, QString from, QString to,
                                         QString& errorText)
{
    // The Greek mu that keyboards and documents give is the micro sign.
    from = from.trimmed().replace(QChar(0x03BC), QChar(0x00B5));
    to = to.trimmed().replace(QChar(0x03BC), QChar(0x00B5));
    const std::vector<Combination> found = combinations(table, from, to);
    if (found.empty()) {
        errorText = unknownUnitsText(table, from, to);
        return std::nullopt;
    }
    if (found.size() > 1) {
        errorText = severalKindsText(table, from, to, found);
        return std::nullopt;
    }
    Conversion c = found.front().conversion;
    if (c.category == kEnergy) {
        c.fromWavelength = from.contains(QLatin1String("m_"), Qt::CaseInsensitive);
        c.toWavelength = to.contains(QLatin1String("m_"), Qt::CaseInsensitive);
    }
    // A prefix on the base unit of area and volume counts squared and cubed.
    if (c.category == kArea || c.category == kVolume) {
        const int power = c.category == kArea ? 2 : 3;
        if (c.ff == 1) c.pf = std::pow(c.pf, power);
        if (c.ft == 1) c.pt = std::pow(c.pt, power);
    }
    return c;
}

double conv(const UnitCategories& table, double x, const QString& from, const QString& to,
            QString& errorText)
{
    const std::optional<Conversion> c = findConversion(table, from, to, errorText);
    return c ? c->apply(x) : 0.0;
}

} // namespace modMathConversion
