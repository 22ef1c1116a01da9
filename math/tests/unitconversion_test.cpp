/*
 * Converts fixed quantities through unit tables built in two languages and compares values and
 * messages. Language enters twice: buildUnitTable reads unit names when a table is built, while
 * messages and the unit list read ComBas::langOffset when they are made. A test that checks such
 * texts therefore sets the offset itself, even though it already holds a table of that language. A
 * refused conversion returns 0 and fills the error text; an arithmetic failure throws instead.
 */
#include "math/unitconversion.h"

#include "platform/core/checked.h"
#include "services/rtfescape.h"
#include "services/texts.h"
#include "tests/support/qstringprinter.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace modMathConversion;

namespace {

class UnitConversion : public ::testing::Test {
protected:
    // The offset is global, so it is put back for the tests that run afterwards.
    ~UnitConversion() override { ComBas::langOffset = 0; }

    UnitCategories inLanguage(int offset)
    {
        // Must come before the build, which takes the unit names from the resource text of the
        // current language.
        ComBas::langOffset = offset;
        return buildUnitTable();
    }

    // Members are initialised in the order declared, so German is built last and each test starts
    // with offset 0. Swapping these two lines would leave 3000 in force.
    const UnitCategories english = inLanguage(3000);
    const UnitCategories german = inLanguage(0);
};

TEST_F(UnitConversion, UnitsWithPrefixesInOneCategory)
{
    // The result is x times unit factor and prefix of the source, divided by those of the target.
    // For cm^3 to l the prefix is cubed, 0.01^3 / 0.001 = 0.001; the litre is no base unit, so ml
    // to m^3 is 0.001 * 0.001. Photon wavelengths are reciprocal to energy: 500 nm_ph is about
    // 2.48 eV.
    const struct {
        double x;
        const char* from;
        const char* to;
        double expected;
    } cases[] = {
        {1, "km", "m", 1000},
        {1, "m", "ft", 1 / 0.3048},
        {1, "kilometer", "m", 1000}, // the name, case ignored, and the prefix kilo
        {1, "km^2", "m^2", 1e6},     // a prefix on the base unit counts squared
        {1, "kha", "ha", 1000},      // and once on any other unit
        {1, "cm^3", "l", 0.001},
        {1, "ml", "m^3", 1e-6},
        {100, "C", "F", 212},
        {0, "C", "K", 273.15},
        {1, "mK", "K", 0.001},
        {1, "F", "C", (1 + 459.67) / 1.8 - 273.15}, // F is the farad too, but without a C
        {0, "De", "Ro", 60},                        // the boiling point of water
        {1, "lbf", "N", 4.4482216152605},
        {500, "nm_ph", "eV", 1.98644544043741E-25 / (1e-9 * 500) / 1.602176462e-19},
        {1, "eV", "nm_ph", 1.98644544043741E-25 / 1e-9 / 1.602176462e-19},
        {1, "mile", "km", 1.609344},
        {1, "dick", "m", 0.254},
        {1, "Pc", "m", 3.0856775814913673e16},
        {60, "rpm", "Hz", 1}, // corrected factors
        {1, "1", "rad", 2 * 3.14159265358979},
        {1, "c0", "m/s", 299792458},
        {1, "mHg", "Pa", 133322.387415},
        {33, "sun", "m", 1},
        {1, "Ry", "J", 2.179872e-18},
    };
    for (const auto& c : cases) {
        // A new text for each case, since conv writes to it only on failure and does not clear it
        // on success.
        QString error;
        EXPECT_NEAR(conv(english, c.x, c.from, c.to, error), c.expected,
                    std::abs(c.expected) * 1e-14)
            << c.from << " -> " << c.to;
        EXPECT_EQ(error, QString()) << c.from << " -> " << c.to;
    }
    // Name and symbol of the mile both come from the language's unit-name list, so the German
    // table reads meile and refuses mile.
    QString error;
    EXPECT_DOUBLE_EQ(conv(german, 1, "meile", "km", error), 1.609344);
    EXPECT_EQ(conv(german, 1, "mile", "km", error), 0.0);
}

// Every unit with an exact definition, to the last digits of a double.
TEST_F(UnitConversion, FactorsAreTheExactDefinitions)
{
    const double pi = 3.14159265358979323846;
    // The pound is in kilograms but the table's base for mass is the gram, hence the 1e3 in the
    // mass rows and not in the force rows: pdl is 0.45359237 * 0.3048 = 0.138254954376 N.
    const double inch = 0.0254, foot = 0.3048, pound = 0.45359237, gravity = 9.80665;
    const double lightSpeed = 299792458, julianYear = 365.25 * 86400;
    const double au = 149597870700;
    // Each base has factor 1 and no prefix, so converting 1 unit returns the table's factor
    // itself. Two calories are in use: cal is 4.184 J, but cal/h rests on 4.1868 J.
    const struct {
        const char* unit;
        const char* base;
        double exact;
    } cases[] = {
        {"zoll", "m", inch}, {"in", "m", inch}, {"yard", "m", 3 * foot}, {"ft", "m", foot},
        {"A", "m", 1e-10}, {"mile", "m", 5280 * foot}, {"P", "m", 0.000375},
        {"pt", "m", inch / 72}, {"sea mile", "m", 1852}, {"AU", "m", au}, {"AE", "m", au},
        {"ly", "m", lightSpeed * julianYear}, {"Lj", "m", lightSpeed * julianYear},
        {"ls", "m", lightSpeed}, {"light minute", "m", 60 * lightSpeed}, {"lh", "m", 3600 * lightSpeed},
        {"Pc", "m", 648000 / pi * au}, {"fathom", "m", 6 * foot}, {"sun", "m", 1.0 / 33},
        {"werst", "m", 3500 * foot}, {"sqyd", "m^2", 9 * foot * foot},
        {"sqft", "m^2", foot * foot}, {"sqin", "m^2", inch * inch}, {"ha", "m^2", 1e4},
        {"ar", "m^2", 100}, {"l", "m^3", 1e-3}, {"°", "rad", pi / 180},
        {"gon", "rad", pi / 200}, {"1", "rad", 2 * pi}, {"rpm", "Hz", 1.0 / 60},
        {"1/h", "Hz", 1.0 / 3600}, {"p", "N", gravity / 1000}, {"pdl", "N", pound * foot},
        {"lbf", "N", pound * gravity}, {"Wh", "J", 3600}, {"SKE", "J", 7000 * 4186.8},
        {"cal", "J", 4.184}, {"erg", "J", 1e-7}, {"carat", "g", 0.2}, {"oz", "g", 1e3 * pound / 16},
        {"lb", "g", 1e3 * pound}, {"m/h", "m/s", 1.0 / 3600}, {"kn", "m/s", 1852.0 / 3600},
        {"c0", "m/s", lightSpeed}, {"mph", "m/s", 5280 * foot / 3600}, {"at", "Pa", 98066.5},
        {"atm", "Pa", 101325}, {"torr", "Pa", 101325.0 / 760}, {"mHg", "Pa", 133322.387415},
        {"mWS", "Pa", 9806.65}, {"psi", "Pa", pound * gravity / (inch * inch)},
        {"PS", "W", 75 * gravity}, {"pm/s", "W", gravity / 1000}, {"cal/h", "W", 4.1868 / 3600},
    };
    for (const auto& c : cases) {
        QString error;
        // The bound is about two units in the last place of a double, so a factor shortened to
        // fewer digits in the table fails.
        EXPECT_NEAR(conv(english, 1, c.unit, c.base, error), c.exact, 4e-16 * c.exact)
            << c.unit << " -> " << c.base;
        EXPECT_EQ(error, QString()) << c.unit;
    }
}

TEST_F(UnitConversion, UnknownAndAmbiguousUnits)
{
    // The fixture leaves the offset at 0, which would give German messages even with the English
    // table.
    ComBas::langOffset = 3000;
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        // A unit without a near one is named, with where the table stands.
        {"xyz", "m",
         "Unknown units! \\par \\b xyz \\b0 is not in the unit table. Every unit conv knows is "
         "listed in the manual (Help), in the chapter \"Units\", as in conv(1; km; m)."},
        {"Km", "m", // the prefix K is not known; its message is replaced
         "Unknown units! \\par \\b Km \\b0 is not in the unit table. Every unit conv knows is "
         "listed in the manual (Help), in the chapter \"Units\", as in conv(1; km; m)."},
        // The newton and the Newton scale share their name too: prefix() is the way out.
        {"kN", "N",
         "\\b kN \\b0 and \\b N \\b0 fit several kinds of units: Force (kNewton, Newton), "
         "Temperature (kNewton, Newton). Their names do not tell them apart either: for a change "
         "of prefix alone use prefix(), for example prefix(1; k; -)."},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(conv(english, 1, c.from, c.to, error), 0.0) << c.from;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.from;
    }
    QString error;
    // The energy of a wavelength is a constant divided by x, so 0 ends in an exception and not in
    // an error text.
    EXPECT_THROW(conv(english, 0, "nm_ph", "eV", error), checked::ArithmeticError);
    // A refused unit names the nearest the table has: other capitals, no degree sign, a prefix.
    const struct {
        const char* from;
        const char* to;
        const char* nearest;
    } near[] = {{"°C", "K", "C"}, {"Mpc", "ly", "MPc"}, {"m", "°F", "F"}, {"xyz", "m", nullptr}};
    for (const auto& n : near) {
        QString text;
        EXPECT_EQ(conv(english, 1, QString::fromUtf8(n.from), QString::fromUtf8(n.to), text), 0.0);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Unknown units!"))) << n.from;
        // For xyz this is an empty string, which every text contains; the word "nearest" alone
        // then decides the check below.
        const QString nearest = n.nearest ? QStringLiteral("\\b %1\\b0.").arg(QString::fromUtf8(n.nearest))
                                          : QString();
        EXPECT_EQ(text.contains(nearest) && text.contains(QStringLiteral("nearest")),
                  n.nearest != nullptr)
            << text.toStdString();
    }
}

// The Greek mu that keyboards and documents give is the micro sign.
TEST_F(UnitConversion, GreekMuIsTheMicroSign)
{
    ComBas::langOffset = 3000;
    // Each value is for 10 units. The last pair mixes both characters and must come out unchanged.
    for (const auto& [from, to, value] : {std::tuple{u"\u03bcm", u"m", 1e-5},
                                          std::tuple{u"m", u"\u03bcm", 1e7},
                                          std::tuple{u"\u03bcm", u"\u00b5m", 10.0}}) {
        QString error;
        EXPECT_NEAR(conv(english, 10, QString::fromUtf16(from), QString::fromUtf16(to), error),
                    value, 1e-15 * value);
        EXPECT_EQ(error, QString());
    }
    QString error;
    // prefix() does not pass through findConversion and replaces the mu on its own: 10 * 1e-6 /
    // 1e-3 = 0.01.
    EXPECT_DOUBLE_EQ(prefix(10, QStringLiteral("\u03bc"), QStringLiteral("m"), error), 0.01);
    EXPECT_EQ(error, QString());
}

// F is the farad and Fahrenheit: the message names both kinds and the names that choose one,
// and those names do choose it.
TEST_F(UnitConversion, CollidingSymbolsAreNamedWithTheWayToChoose)
{
    for (const auto& [offset, table, capacity, temperature] :
         {std::tuple{3000, &english, "Capacity (", "Temperature ("},
          std::tuple{0, &german, "Kapazität (", "Temperatur ("}}) {
        // Offset and table have to match, because the kinds in the message follow the offset and
        // the unit names follow the table.
        ComBas::langOffset = offset;
        QString error;
        EXPECT_EQ(conv(*table, 10, QStringLiteral("µF"), "F", error), 0.0);
        // The message escapes names and kinds before inserting them, so the expected parts go
        // through the same function.
        const auto shown = [](const char* a, const char* b) {
            return ComBas::rtfEscape(QString::fromUtf8(a) + QString::fromUtf8(b));
        };
        // The example in the message uses the first kind found, and temperature stands before
        // capacity in the table. The ellipsis belongs to the resource text and is therefore not
        // escaped here.
        for (const QString& part : {shown(capacity, "µFarad, Farad)"),
                                    shown(temperature, "µFahrenheit, Fahrenheit)"),
                                    shown("conv(", "") + QString::fromUtf8("…; ") +
                                        shown("µFahrenheit; Fahrenheit)", "")})
            EXPECT_TRUE(error.contains(part)) << offset << ": " << error.toStdString();

        // Needed because the successful calls below would leave the old message standing.
        error.clear();
        EXPECT_NEAR(conv(*table, 10, QStringLiteral("µFarad"), "Farad", error), 1e-5, 1e-20);
        EXPECT_NEAR(conv(*table, 212, "Fahrenheit", "Celsius", error), 100, 1e-12);
        EXPECT_EQ(error, QString());
    }
}

TEST_F(UnitConversion, Prefixes)
{
    // An empty text, "-" and "0" all mean no prefix, factor 1. Symbols keep their case, so M to m
    // is 1e6 / 1e-3 = 1e9, while names such as Milli ignore it.
    const struct {
        double x;
        const char* from;
        const char* to;
        double expected;
    } cases[] = {
        {5, "k", "", 5000},  {1, "M", "m", 1e9},         {1, "deka", "-", 10},
        {1, "µ", "0", 1e-6}, {1, "Milli", "kilo", 1e-6},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_DOUBLE_EQ(prefix(c.x, QString::fromUtf8(c.from), c.to, error), c.expected) << c.from;
        EXPECT_EQ(error, QString()) << c.from;
    }
    QString error;
    EXPECT_EQ(prefix(1, "K", "", error), 0.0);
    EXPECT_EQ(error, ComBas::resText(3366, QStringLiteral("K"))); // "Conversion type K unkown!"
    EXPECT_EQ(prefix(1, "k", "X", error), 0.0);
    EXPECT_EQ(error, ComBas::resText(3366, QStringLiteral("X")));
}

TEST_F(UnitConversion, TheUnitList)
{
    ComBas::langOffset = 3000;
    const QString list = unitListText(english);
    // Symbol and factor are padded to 7 and 25 characters. Each heading starts with its own line
    // break, so the list opens with one and later headings follow a blank line.
    EXPECT_TRUE(list.startsWith("\r\nLENGTH:\r\nm      1                        Meter\r\n"))
        << list.left(80).toStdString();
    EXPECT_TRUE(list.contains("\r\n\r\nAREA:\r\n"));
    EXPECT_TRUE(list.contains("\r\nMAGNETIC FIELD:\r\n"));
    // The names the table writes in German read in English; they are typed as before.
    EXPECT_TRUE(list.contains("\"      0.0254                   Inch\r\n"));
    EXPECT_TRUE(list.contains("g      1                        Gram\r\n"));
    // The same table now lists Zoll: these names are translated when the list is written, not when
    // the table is built.
    ComBas::langOffset = 0;
    EXPECT_TRUE(unitListText(english).contains("\"      0.0254                   Zoll\r\n"));
}

} // namespace
