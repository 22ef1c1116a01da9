// Menu, dialog, unit and insert-menu texts of the table (German 1000-2199, English 4000-5199).

#include "resources/texttable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// An English text stands 3000 above its German one, so 1381 pairs with 4381.
constexpr int kEnglish = 3000;

// Returns std::string so that EXPECT_EQ compares contents with the quoted literals and prints
// readable text on failure.
std::string text(int number)
{
    return texttable::text(number).toStdString();
}

// The number is the German one; the English wording is expected at number + 3000. The literals are
// compared as UTF-8, which toStdString() returns.
struct Quoted {
    int number;
    const char* german;
    const char* english;
};

// Texts the program shows as they stand: blanks, slips, placeholders and control words included.
const Quoted kQuoted[] = {
    {1381, "Immer im Vordergrund", "Always on top"},
    {1936, "Wiederhersellen", "Redo"},
    {1204, "Hyperbolische Funktionen", "Hyperbolic functions"},
    {1141, "Daten in Datei speichern", "Save date in file"},
    {1050, "Mausfunktion: ", "Mouse function: "},
    {1370, "Kurve ", "Curve "},
    {1371, "Spalte ", "Column "},
    {1496, "Z: %1#&!, S: %2#&!", "R: %1#&!, C: %2#&!"},
    {1175, "Suchtext konnte nicht gefunden werden.", "Find string can't be found."},
    {1066, "Schließen", "Exit"},
    {1310, "Schließen", "Close"},
    {1076, "Befehlmenü aufrufen", "Enter commands menu [ALT]"},
    {1328, "&Übernehmen", "&Apply"},
    {1020, "A&usschneiden", "Cu&t"},
    {1087, "Diagramm-Einstellungen", "#Diagram settings"},
    {1380, "Eingabehilfe", "Virtual Keyboard"},
    {1189, "Eingabehilfe", "Virtual keyboard"},
    {1997, " (Dichtefunktion)", " (density function)"},
    {1998, " (Verteilungsfunktion)", " (distribution function)"},
    {1999, "Zahl)", "number)"},
    {1950, "Daten/Matrix importieren", "Import data/matrix"},
    {1956, "Daten/Matrix bearbeiten", "Edit data/matrix"},
    {2101, "sum(Term; [Variablenname=x]; [Start=0]; [Ende=0]; [Schrittweite=1])",
     "sum(term; [variable name=x]; [start=0]; [end=0]; [step=1])"},
    {2100, "Summe", "Sum"},
    {1765, "binCoeff(n; k)", "binCoeff(n; k)"},
    {1848, "Normalverteilung (Gauß-Verteilung)", "Normal distribution (Gaussian distribution)"},
    {1849, "dens_Norm(x; µ; sigma)", "dens_Norm(x; µ; sigma)"},
    {2000, "Exponentialfunktion (exp)", "Exponential function (exp)"},
    {1963,
     "create([# rows=100]; [# cols=2]; [values/function: separate column function by | =m|m...]; "
     "[row index=m]; [col index=n]; [data type=yy])",
     "create([# rows=100]; [# cols=2]; [values/function: separate column function by | =m|m...]; "
     "[row index=m]; [col index=n]; [data type=yy])"},
    {1677, "Y_lm(l; m; phi; theta)", "Y_lm(l; m; phi; theta)"},
    {2134, "Komplexes i=sqr(-1)", "Complex i=sqr(-1)"},
    {2135, "\\i\\b i\\b0\\i0 ", "\\i\\b i\\i0\\b0 "},
    {2133, " ", " "},
    {2160, "Mathematisch", "Mathematical "},
    {2170, "-", "-"},
    {2171, "Farben", "Colors"},
    {1432, "Sprache: Deutsch", "Language: German"},
    {1435, "Hilfe...", "Help..."},
    {1419, "Ausschneiden", "Cut"},
    {1405, " ", " "},
    {1298,
     "Länge,Fläche,Volumen,Winkel,Drehzahl,Kraft,Energie,Masse,Geschwindigkeit,Temperatur,Druck,"
     "Spannung,Kapazität,Leistung,Magnetfeld",
     "Length,Area,Volume,Angle,Rotations,Force,Energy,Mass,Speed,Temperature,Pressure,Voltage,"
     "Capacity,Power,Magnetic Field"},
    {1299,
     "Meter,Fuß,Angström,Linie,Terrestrische Meile,meile,Punkt,Seemeile,Faden,Radiant,Vollwinkel,"
     "Neugrad,Newton-Meter,Wattsekunde,Wattstunde,Elektronenvolt,Steinkohleeinheit,Kalorie,Tonne,"
     "Karat,Zentner,Doppelzentner,Quintal,Unze,Atomare Masseneinheit,Protonenmasse,"
     "Neutronenmasse,Elektronenmasse,Masse der Erde,Sonnenmasse,Bohrscher Radius,Lichsekunde,"
     "Lichtminute,Lichtstunde,Wellenzahl (1/cm),Technische Atmosphäre,Physikalische Atmosphäre,"
     "meter Quecksilbersäule,meter Wassersäule,Pfund pro Quadratzoll,Newton pro Quadratmeter,"
     "Pferdestärke,Pondmeter pro Sekunde,Kalorie pro Stunde,Meter pro Sekunde,Meter pro Stunde,"
     "Knoten,Lichtgeschwindigkeit,Meilen pro Stunde,Quadratmeter,Hektar,Ar,Kubikmeter,"
     "äquivalente Photonenwellenlänge,äquivalente Elektronenwellenlänge,"
     "äquivalente Protonenwellenlänge,äquivalente Neutonenwellenlänge",
     "Meter,Foot,Angstrom,Line,Statute mile,mile,Point,Sea Mile,Fathom,Radian,Full angle,Grad,"
     "Newton-Meter,Watt-second,Watt-hour,Electron volt,Coal equivalent,Calorie,Ton,Carat,Centner,"
     "Double centner,Quintal,Ounce,Atomic mass unit,Proton mass,Neutron mass,Electron mass,"
     "Earth mass,Solar mass,Bohr radius,Light second,Light minute,Light hour,"
     "Wave number (1/cm),Technical atmosphere,Physical atmosphere,Meter of mercury,"
     "Meter of water,Pound per square inch,Newton per square meter,Horse power,"
     "Pond-meter per second,Calorie per hour,Meter per second,Meter per hour,Knots,Speed of light,"
     "Miles per hour,Square meter,hectare,are,cubic meter,equivalent photon wave length,"
     "equivalent electron wave length,equivalent proton wave length,equivalent neutron wave length"},
};

TEST(MenuTexts, QuotedTextsInBothLanguages)
{
    // EXPECT lets the loop go on after a mismatch, so one run lists every differing text with its
    // number.
    for (const Quoted& q : kQuoted) {
        EXPECT_EQ(text(q.number), q.german) << q.number;
        EXPECT_EQ(text(q.number + kEnglish), q.english) << q.number + kEnglish;
    }
}

TEST(MenuTexts, FormerlyGermanOnlyNumbersSpeakEnglish)
{
    // The numbers are German; the lookup adds the offset, so 1043 is read at 4043.
    const std::pair<int, const char*> english[] = {{1043, "Show advertisement"},
                                                   {2172, "More constants"},
                                                   {2173, "User-defined constants"},
                                                   {2174, "Color constants"}};
    for (const auto& [number, wording] : english)
        EXPECT_EQ(text(number + kEnglish), wording) << number;
}

// Keypad function keys: every pair 2000..2104 with a non-blank syntax line is a key named by
// its function; the operator keys are the inserted texts of the pairs 2108..2124.
TEST(InsertMenus, KeypadKeysInBothLanguages)
{
    // Listed in the order of their ids, since the vectors are compared position by position. Each
    // pair holds a caption at the even id and a syntax line at the odd one: 2100 is "Summe", 2101
    // starts with "sum(" and gives "sum".
    const std::vector<std::string> functions = {
        "exp", "ln", "log", "sqr",
        "sin", "cos", "tan", "cot", "sec", "cosec", "arcsin", "arccos", "atn", "arccot", "arcsec",
        "arccosec",
        "sinh", "cosh", "tanh", "coth", "sech", "cosech", "arsinh", "arcosh", "artanh", "arcoth",
        "arsech", "arcosech",
        "abs", "sgn", "fix", "num2int", "round", "Not", "RND", "sum", "prod"};
    const std::vector<std::string> operators = {"+", "-", "*", "/", "\\", "^", "!", "?", "%"};
    // Leaves out the pairs 2014, 2050 and 2082 between the groups; a syntax line there would not
    // count as a key. It takes the German number, so it is asked with k before the offset is
    // added.
    const auto inGroup = [](int k) {
        return (k >= 2000 && k <= 2013) || (k >= 2016 && k <= 2049) || (k >= 2052 && k <= 2081)
            || (k >= 2084 && k <= 2105);
    };
    for (int offset : {0, kEnglish}) {
        std::vector<std::string> keys;
        for (int k = 2000; k <= 2104; k += 2) {
            const QString syntax = texttable::text(k + 1 + offset).trimmed();
            // Keeps what stands before the first bracket. Without a bracket indexOf gives -1 and
            // left(-1) returns the whole line.
            if (inGroup(k) && !syntax.isEmpty())
                keys.push_back(syntax.left(syntax.indexOf(u'(')).trimmed().toStdString());
        }
        // The same list serves both languages, so the English half must name the same functions in
        // the same order.
        EXPECT_EQ(keys, functions) << offset;

        std::vector<std::string> ops;
        // Nine pairs for nine operators, so none may be blank. The text is compared untrimmed,
        // unlike the function names, so a stray blank around an operator fails.
        for (int k = 2108; k <= 2124; k += 2)
            if (!texttable::text(k + 1 + offset).trimmed().isEmpty())
                ops.push_back(text(k + 1 + offset));
        EXPECT_EQ(ops, operators) << offset;
    }
}

// The operator pop-up: the even ids 2108..2144 with a caption, and what each inserts.
TEST(InsertMenus, OperatorPopupEntries)
{
    // The first nine are the operator keys of the test above; two later entries insert a single
    // blank.
    const std::vector<std::string> inserted = {"+", "-", "*", "/", "\\", "^", "!", "?", "%", " ",
                                               "\\i\\b i\\b0\\i0 ", " ", "&", "|", "°"};
    // Blank captions are judged per language, so a caption missing in just one of them shortens
    // that list and shows up as a difference.
    std::vector<std::string> german, english;
    for (int k = 2108; k <= 2144; k += 2) {
        // The caption decides, not the inserted text: choosing by the latter would drop the
        // entries that insert only a blank.
        if (!texttable::text(k).trimmed().isEmpty())
            german.push_back(text(k + 1));
        if (!texttable::text(k + kEnglish).trimmed().isEmpty())
            english.push_back(text(k + 1 + kEnglish));
    }
    EXPECT_EQ(german, inserted);
    std::vector<std::string> englishInserted = inserted;
    // The English twin of 2135 closes italic before bold, the German one bold before italic; the
    // other entries are the same in both languages.
    englishInserted[10] = "\\i\\b i\\i0\\b0 ";
    EXPECT_EQ(english, englishInserted);
}

// Toolbar tooltips 1401..1455: the listed buttons carry their text, the others a single blank.
TEST(MenuTexts, ToolbarTooltipsCoverEveryButton)
{
    // Offsets from 1400: 19 stands for 1419, the cut button, and 32 for 1432. The other 37 of the
    // 55 buttons must hold a blank.
    const std::vector<int> named = {1, 2, 3, 4, 8, 9, 18, 19, 20, 21, 24, 25, 28, 29, 30, 32, 33, 35};
    for (int button = 1; button <= 55; ++button) {
        const bool hasText = std::find(named.begin(), named.end(), button) != named.end();
        for (int offset : {0, kEnglish}) {
            // Button 19 reads 1419 and 4419, while a failure prints button plus offset: 19 or
            // 3019.
            const std::string tooltip = text(1400 + button + offset);
            // The two branches differ in strictness: a named text only has to contain something
            // besides blanks, while an unnamed one must be exactly one blank, neither empty nor
            // longer.
            if (hasText)
                EXPECT_NE(QString::fromStdString(tooltip).trimmed(), "") << button + offset;
            else
                EXPECT_EQ(tooltip, " ") << button + offset;
        }
    }
}

} // namespace
