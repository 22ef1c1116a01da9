#pragma once

#include <QString>

#include <optional>
#include <vector>

// Physical units in fifteen categories and the conversions between units and SI prefixes.
namespace modMathConversion {

struct Unit {
    QString name;
    QString symbol;
    double factor = 0.0; // the unit in the category's base unit; in temperatures a scale code
};

// The categories in their fixed order: length, area, volume, angle, rotations, force, energy,
// mass, speed, temperature, pressure, voltage, capacity, power, magnetic field.
using UnitCategories = std::vector<std::vector<Unit>>;

inline constexpr int kTemperature = 9;

// The table with the unit names of the current language (texts 1298 and 1299).
UnitCategories buildUnitTable();

// Every category: CR LF, its name in capitals and ":" and CR LF, then one line per unit (symbol
// in 7 columns, factor in 25, name with a capital first letter).
QString unitListText(const UnitCategories& table);

// A unit's name as the lists show it: the few names the table writes in German for both
// languages read in English in English; the name typed in a conversion stays the table's.
QString shownName(const QString& name);

// The factor of an SI prefix: a single character by its symbol (case counts, "-" and "0" are
// 1), a longer text by its name (case ignored, the empty text is 1). Nothing when unknown.
std::optional<double> prefixFactor(const QString& prefix);

// The text of an unknown prefix.
QString unknownPrefixText(const QString& prefix);

// A change of prefix: x * from / to.
struct PrefixConversion {
    double from = 1.0, to = 1.0;
    double apply(double x) const;
};
// Both factors, or nothing and errorText naming the unknown prefix (the from-prefix when both
// are unknown).
std::optional<PrefixConversion> findPrefixConversion(const QString& from, const QString& to,
                                                     QString& errorText);
// x * factor(from) / factor(to); 0 and errorText set when a prefix is unknown.
double prefix(double x, const QString& from, const QString& to, QString& errorText);

// The unit at the end of text, the rest of the text being its prefix. restriction "#n" searches
// category n only; a list "a;b;" searches every category but those.
struct FoundUnit {
    QString prefix;
    int category = 0;
    QString unit;
    double factor = 0.0;
};
std::optional<FoundUnit> findUnit(const UnitCategories& table, const QString& text,
                                  const QString& restriction);

// A conversion between two units: the category, the unit factors and the prefix factors.
struct Conversion {
    int category = 0;
    double ff = 1.0, ft = 1.0, pf = 1.0, pt = 1.0;
    bool fromWavelength = false, toWavelength = false; // energy as a photon wavelength
    // Arithmetic failures throw checked::ArithmeticError.
    double apply(double x) const;
};

// The conversion when exactly one category holds both units with known prefixes; otherwise
// nothing and errorText "Unknown units!", or the kinds of units that fit when several do.
std::optional<Conversion> findConversion(const UnitCategories& table, QString from, QString to,
                                         QString& errorText);

// x converted, or 0 with errorText set.
double conv(const UnitCategories& table, double x, const QString& from, const QString& to,
            QString& errorText);

} // namespace modMathConversion
