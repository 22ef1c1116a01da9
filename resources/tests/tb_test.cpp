// Texts of the engine, the insert menus, constants, dialogs and adverts
// (German 2200-3999, English 5200-6999).
#include "resources/texttable.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The numbers here are German unless kEnglish or an offset is added: 3937 has its English twin at
// 6937. The quoted list is the exception and names either kind directly.
constexpr int kEnglish = 3000;

// A number the table lacks gives an empty string, so an empty answer alone does not tell a missing
// text from an empty one; tests that care ask texttable::contains() too.
QString t(int number)
{
    return texttable::text(number);
}

struct Quoted {
    int number;
    const char* text; // UTF-8
};

// Texts as the program shows them, byte for byte: blanks, tabs, control words and slips included.
const Quoted kQuoted[] = {
    {3930, "Fehler beim Berechnen"},
    {3931, "Fehler in der Formel"},
    {3932, R"(Fehler in der Klammersetzung!\par Hinweis: '\b %1#&!\b0 ' fehlt)"},
    {3933, "Fehler in der Klammersetzung!\\par Benutzen Sie für die Potenz Klammern: \\b "
           "...^\\cf2 (\\cf0 ...\\cf2 )\\cf0 ...   \\par\t\\b0 z.B. \\b 2^(-t) "},
    {3934, "Überprüfen Sie die Schreibweise der Formel. Hinweise hierzu finden Sie in der Hilfe."},
    {3935,
     R"( \par (\b\cf1 %1#&!\cf2 %2#&!\cf0  nicht möglich) \b0\par\par Überprüfen Sie gegebenenfalls den Definitionsbereich des Graphen! \par )"},
    {3936, R"( \par (Operator: \b %1#&! \b0     Wert: \b %2#&! \b0 )\par )"},
    {3937,
     R"( \par Funktion: \b\cf2 %1#&!(%2#&!)\b0\cf0\par\par Kontrollieren Sie gegebenenfalls den Definitionsbereich der Funktion. \par )"},
    {6937,
     R"( \par Function: \b\cf2 %1#&!(%2#&!)\b0\cf0\Par\par Check the domain of your formula if necessary! \par )"},
    {3938, R"(Fehler in %1#&!! \par Zu wenig Argumente. )"},
    {3939, "der Summe"},
    {6939, "the sum"},
    {6940, "the product"},
    {3941, R"(\b\cf1 Formeleingabe zu umfangreich! \par\cf0\b0 Bitte kürzen Sie Ihre Eingabe!)"},
    {6941, R"(\b\cf1 Formula input too complex! \par\cf0\b0 Please shorten your formula input!)"},
    {3942,
     R"(Unbekannter Term, bzw. undefinierte Variable entdeckt. \par Bitte überprüfen Sie die Schreibweise. \par\par Term: \b %1#&! \b0 )"},
    {3943, R"(Die Variable \b %1#&! \b0 ist nicht definiert! )"},
    {6943, R"(The variable \b %1#&! \b0 is not defined!)"},
    {6944, R"(Argument \b %1#&! \b0 is not a matrix/vector!)"},
    {3948,
     R"(Variablenname \b\cf1 %1#&! \b0\cf0 ist ungültig. Variablenname enthält ungültige Zeichen, erlaubt sind bloß: \cf6 %2#&!\cf0 .)"},
    {3950, R"( \par Funktion: \b\cf2 %1#&!(%2#&!)\b0\cf0\par\par  Funktion nicht vorhanden.)"},
    {6950, R"( \par Function: \b\cf2 %1#&!(%2#&!)\b0\cf0\par\par  Function does not exist.)"},
    {3952, R"(Fehler in \b %1#&!\b0 ! \par\par Zu wenig Argumente. )"},
    {6952, R"(Error in \b %1#&!\b0 : \par\par Too few arguments. )"},
    {3953,
     R"(Fehler in \b %1#&!\b0 ! \par\par \b\cf0 %2#&! \b0\cf0 ist kein gültiges Datum \par Eingabebeispiel: \cf3 )"},
    {6953,
     R"(Error in \b %1#&!\b0 : \par\par \b\cf2 %2#&! \b0\cf0 is no valid date! \par Input example: \cf1 )"},
    {3956, "Berechnung unterbrochen"},
    {6956, "Evaluation canceled"},
    {3961, R"(Zu große Zahl (max. 10^9): \cf2\b %1#&! \b0\cf0 )"},
    {6962, "Cannot detect Microsoft Excel on your system. You need Microsoft Excel to use this "
           "function."},
    {3970, R"(Diagramm \cf1\b %1#&!\cf0\b0  nicht vorhanden!)"},
    {6970, R"(Diagram \b\cf1 %1#&! \b0\cf0 does not exist!)"},
    {3973, "%1#&! unterstützt keine Komplexe Zahlen."},
    {6973, "%1#&! does not support complex numbers."},
    {3974, "%1#&! unterstützt keine Matrizen."},
    {6975, "%1#&! supports only matrices."},
    {3751, "Maximale Anzahl an Iterationen (%1#&!) erreicht und kein Fixpunkt mit einer relativen "
           "Genauigkeit von  %2#&! Stellen für den Startwert  %3#&!_0=%4#&! gefunden"},
    {3645, "Interner "},
    {6645, "Internal "},
    {3646, "Fehler beim "},
    {6646, "Error while "},
    {3647, " von "},
    {6647, " of "},
    {3648, "Datei "},
    {6648, "File "},
    {3649, " nicht gefunden!"},
    {6649, " not found!"},
    {3900, "Fehler"},
    {6900, "Error"},
    {2238, "Konduktanzquantum G0 "},
    {2241, "c_Z0 "},
    {2250, "Newtonsche Grafitationskonstanta f"},
    {2355, "c_u "},
    {5355, "c_u"},
    {2217, "c_em|0.57721566490153286060"},
    {2450, "Schwarz|cBlack=rgb(0;0;0)"},
    {2394, "2626:2659;2098:2105|Berechnen"},
    {2418, "1588:1611|Einheiten-Konversionen "},
    {2631, "int(Term; [Integrationsvariable=x]; [Start=0]; [Ende=1]; [relative Genauigkeit in Stellen=8]; "
           "[graphische Ausgabe=0]; [Linienfarbe=auto]; [Füllfarbe=auto]; [Fülltransparenz=0.5])"},
    {2614, "Alte Kurven beibehalten"},
    {5616, "Create new diagram"},
    {5580, "-"},
    {2511, "Soll Zorvan Pro bei jedem Programmstart automatisch nach Updates suchen?"},
    {5525, "Rich Text Format (*.RTF) |*.RTF|Text file (*.TXT) |*.TXT|Text file (*.*) |*.*"},
    {5803, "Change color"},
    {2807, "Zahlenformat: (# fließende-/ 0 feste Ziffer)"},
    {5896, "left|right|bottom|top"},
    {2761,
     R"(Eine %2#&! mit dieser Bezeichnung ist bereits vorhanden. \par Wollen Sie die bereits vorhandene %2#&! \b\cf1 %1#&! \b0\cf0 ersetzen?)"},
    {3674, "Qualität des JPG-Bildes"},
    {6676, "Copy to clipboard"},
    {6032, "An error occurred while posting the email. It was not delivered!"},
    {6705, R"(A transmission error occurred! \par Do you want to try again?)"},
    {3708, "\\par\\par Installierte Version: \t %1#&!\\par Update-Version: \t\t %2#&!\\par\\par "},
    {6708, "\\par\\par Installad Version: \t %1#&!\\par Update-Version: \t\t %2#&!\\par\\par "},
};

TEST(TextTableQuoted, MatchesTheQuotedTextsByteForByte)
{
    for (const Quoted& q : kQuoted)
        EXPECT_EQ(t(q.number), QString::fromUtf8(q.text)) << "text " << q.number;
}

TEST(TextTableQuoted, GermanOnlyNumbersAnswerEmptyInEnglish)
{
    std::vector<int> germanOnly; // the adverts beyond the English table's count
    // Ends with the last text of the thirteenth German advert: 3100 + 5 * 12 + 4 = 3164.
    for (int n = 3146; n <= 3164; ++n)
        germanOnly.push_back(n);
    for (int n : germanOnly) {
        // The German text exists, its English place does not, and reading that place gives an
        // empty string instead of the German wording.
        EXPECT_TRUE(texttable::contains(n)) << n;
        EXPECT_FALSE(texttable::contains(n + kEnglish)) << n;
        EXPECT_EQ(t(n + kEnglish), QString()) << n;
    }
    // Counterpart: 2691 lies outside that range and has text in both languages.
    EXPECT_FALSE(t(2691).isEmpty());
    EXPECT_TRUE(t(2691 + kEnglish).startsWith("fillCurve([curve=last];"));
}

// One entry of a function submenu as the menu builder sees it.
struct MenuEntry {
    // resolve() stores caption and syntax trimmed, so separator() can compare with a plain "-".
    QString caption;
    QString syntax;
    bool separator() const { return caption == "-"; }
    // The function name: the trimmed syntax before its first "(".
    QString name() const {
        // Without a bracket the name is empty, which the test of all entries reports for anything
        // but a separator.
        const qsizetype paren = syntax.indexOf('(');
        return paren < 0 ? QString() : syntax.left(paren).trimmed();
    }
};

struct Submenu {
    QString caption;
    std::vector<MenuEntry> entries;
    std::vector<int> ids; // every id the ranges reach, captions and syntax lines
};

// Walks a range text "a:b;c:d|Caption" in steps of 2; blank and "#" captions yield nothing.
Submenu resolve(int rangeId, int offset)
{
    // 2394 holds "2626:2659;2098:2105|Berechnen". The split at "|" gives the caption as the last
    // piece and the ranges before it; 2626 to 2659 yields the pairs 2626, 2628 up to 2658, then
    // 2098 to 2105 yields 2098, 2100, 2102 and 2104.
    Submenu menu;
    const QStringList pieces = t(rangeId + offset).split('|');
    // split() returns at least one piece even for an empty text, so last() has something to take;
    // such a menu has no ranges and stays empty.
    menu.caption = pieces.last();
    for (qsizetype p = 0; p + 1 < pieces.size(); ++p) {
        for (const QString& range : pieces[p].split(';', Qt::SkipEmptyParts)) {
            const QStringList bounds = range.split(':');
            // value() gives an empty string for a missing bound, which becomes 0; a range with a
            // positive start and no end therefore runs no steps.
            const int first = bounds.value(0).toInt();
            const int last = bounds.value(1).toInt();
            for (int k = first; k <= last; k += 2) {
                // Recorded before the skip below and without the offset, whichever language is
                // read.
                menu.ids.push_back(k);
                // A range that ends on an even number takes in the caption but not the syntax id,
                // so that id is not demanded by the existence test. The entry below still reads
                // it.
                if (k + 1 <= last)
                    menu.ids.push_back(k + 1);
                const QString caption = t(k + offset).trimmed();
                // Each language is judged by its own caption, so a "#" in the English text hides
                // an entry there and leaves the German menu alone.
                if (caption.isEmpty() || caption.startsWith('#'))
                    continue;
                menu.entries.push_back({caption, t(k + 1 + offset).trimmed()});
            }
        }
    }
    return menu;
}

// The names are the full German list, including entries hidden in English; englishNames() derives
// the other list from it, so a menu is described once.
struct ExpectedSubmenu {
    int rangeId;
    const char* germanCaption;
    QStringList names; // function names in menu order, "-" for a separator
};

// clang-format off
const QStringList kHiddenInEnglish = {"solve", "evalML", "setStyleOrder", "setColorOrder",
    "setText", "filter", "interpol", "fitData", "regression", "cprod", "normalize", "rank",
    "encrypt", "decrypt"};

const std::vector<ExpectedSubmenu>& expectedSubmenus()
{
    // Built on the first call and kept, so the returned reference stays valid. The order matters:
    // the count lists in the two submenu tests are matched to it by index.
    static const std::vector<ExpectedSubmenu> menus = {
        {2394, "Berechnen", {"int", "diff", "-", "fixP", "solve", "-", "evalML", "-", "sum", "prod"}},
        {2396, "Anzeige, Diagramme",
         {"Plot", "PlotLogX", "PlotLogY", "PlotLogXY", "PlotXY", "PlotPolar", "plotPC", "-", "Hist", "-",
          "Animate", "sum", "setStyleOrder", "setColorOrder", "ChooseColorTable", "-", "cld", "hold",
          "newDiag", "diag", "-", "xlimit", "ylimit", "-", "diagTitle", "xLabel", "yLabel", "setText",
          "viewCurveLegend", "viewColorLegend", "-", "fillCurve"}},
        {2397, "Daten/Matrix",
         {"load", "save", "edit", "-", "size", "create", "matrix", "setDataType", "rename", "delete", "-",
          "filter", "interpol", "fitData", "regression", "-", "transp", "flip", "merge", "-", "identity",
          "unitVec", "lspace"}},
        {2400, "Allgemein",
         {"exp", "ln", "log", "sqr", "-", "abs", "sgn", "fix", "num2int", "round", "Not", "RND", "-", "ord",
          "-", "if", "delta"}},
        {2398, "Funktionen für komplexe Zahlen", {"Re", "Im", "conj", "euler", "-", "cprod", "-", "rr2c"}},
        {2401, "Trigonometrische Funktionen",
         {"sin", "cos", "tan", "cot", "sec", "cosec", "-", "arcsin", "arccos", "atn", "arccot", "arcsec",
          "arccosec"}},
        {2402, "Hyperbelfunktionen",
         {"sinh", "cosh", "tanh", "coth", "sech", "cosech", "-", "arsinh", "arcosh", "artanh", "arcoth",
          "arsech", "arcosech"}},
        {2404, "Spezielle Funktionen und Polynome",
         {"polynom", "Laguerre", "LaguerreG", "Legendre", "Hermite", "Chebyshev", "-", "Zeta", "-", "Airy",
          "BesselF", "Bessel", "BesselJ", "Beta", "IncBeta", "InvIncBeta", "Dawson", "EllipticalInt",
          "ExpInt", "FresnelInt", "Gamma", "IncGamma", "InvIncGamma", "Hyper2F1", "Hyper1F1", "PsiF",
          "TrigInt"}},
        {2406, "Spezielle Vektor-/Matrixfunktion",
         {"norm", "length", "normalize", "vecProd", "-", "min", "max", "-", "mean", "ssd", "-", "det", "inv",
          "kond", "eigval", "eigvec", "rank", "tr", "-", "decomp", "bidiag", "Hess"}},
        {2409, "Statistische Funktionen", {"binCoeff", "lbinCoeff", "lfac", "-", "erf", "erfc"}},
        {2411, "Wahrscheinlichkeitsdichten",
         {"dens_Bin", "dens_nBin", "dens_HG", "dens_Pois", "dens_Uni", "dens_Simpson", "dens_Exp",
          "dens_Erl", "dens_Norm", "dens_lNorm", "dens_Wei", "dens_Stud", "dens_Laplace", "dens_BW",
          "dens_Kum", "dens_Mises", "dens_Beta", "dens_MB", "f_FD", "f_BE"}},
        {2412, "Verteilungsfunktionen",
         {"dist_Bin", "dist_nBin", "dist_HG", "dist_Pois", "dist_Uni", "dist_Simpson", "dist_Exp",
          "dist_Erl", "dist_Norm", "dist_lNorm", "dist_Wei", "dist_Stud", "dist_Laplace", "dist_BW",
          "dist_Kum"}},
        {2416, "Zahlenformat-Konversionen",
         {"num2int", "num2bin", "num2oct", "num2hex", "num2roman", "num2date", "num2time", "-", "bin2num",
          "oct2num", "hex2num", "roman2num", "date2num", "time2num"}},
        {2418, "Einheiten-Konversionen ", {"prefix", "conv", "-", "c2f", "f2c"}},
        {2422, "Datumsfunktionen",
         {"dateAdd", "dateDiff", "-", "dateSerial", "timeSerial", "now", "-", "year", "month", "day",
          "weekday", "datePart", "-", "num2date", "num2time", "date2num", "time2num"}},
        {2424, "Zeichenfolgen-Funktionen", {"len", "lenb", "-", "encrypt", "decrypt"}},
        {2425, "Farbfunktionen", {"RGB", "RGBA", "COL2RGB"}},
        {2429, "Physikalische Funktionen", {"Y_lm", "R_Hnl", "P_Hnl"}},
    };
    return menus;
}
// clang-format on

// The English menus lack the "#" entries; the diagram menu has one more separator.
QStringList englishNames(const ExpectedSubmenu& menu)
{
    QStringList names;
    for (const QString& name : menu.names) {
        // Exact spelling counts here, although the final comparison ignores case: a name hidden in
        // English must be written alike in both lists.
        if (!kHiddenInEnglish.contains(name)) names << name;
        // For 2396 the 32 German entries lose setStyleOrder, setColorOrder and setText and gain
        // this separator after PlotXY: 32 - 3 + 1 = 30, the count the English test expects.
        if (menu.rangeId == 2396 && name == "PlotXY") names << "-";
    }
    return names;
}

QStringList namesOf(const Submenu& menu)
{
    QStringList names;
    // Separators are written as "-" because the expected lists mark them so and their place in the
    // order is checked too.
    for (const MenuEntry& e : menu.entries)
        names << (e.separator() ? QString("-") : e.name());
    return names;
}

bool sameNames(const QStringList& a, const QStringList& b)
{
    // Joining with line breaks compares order and number in one step and keeps the pieces apart:
    // "a", "b" does not equal "ab". Upper and lower case count as the same.
    return a.join('\n').compare(b.join('\n'), Qt::CaseInsensitive) == 0;
}

TEST(InsertMenus, GermanSubmenusListTheirFunctionsInOrder)
{
    // Entries per menu in the order of expectedSubmenus(), separators included: 10 for 2394 is
    // seven functions and three separators. A changed menu needs its number changed here as well
    // as its list of names.
    const std::vector<int> counts = {10, 32, 23, 17, 8, 13, 13, 27, 22,
                                     6,  20, 15, 14, 5, 17, 5,  3,  3};
    const auto& menus = expectedSubmenus();
    ASSERT_EQ(menus.size(), counts.size());
    for (size_t i = 0; i < menus.size(); ++i) {
        const Submenu menu = resolve(menus[i].rangeId, 0);
        // Compared untrimmed: the caption of 2418 ends with a blank and must keep it.
        EXPECT_EQ(menu.caption, QString::fromUtf8(menus[i].germanCaption)) << menus[i].rangeId;
        EXPECT_EQ(menu.entries.size(), size_t(counts[i])) << menus[i].rangeId;
        EXPECT_TRUE(sameNames(namesOf(menu), menus[i].names))
            << menus[i].rangeId << ": " << namesOf(menu).join(' ').toStdString();
    }
}

TEST(InsertMenus, EnglishSubmenusHideTheMarkedEntries)
{
    // Differs from the German counts where entries are marked: 2398 falls from 8 to 7 as cprod
    // goes, while the separators on both sides of it stay.
    const std::vector<int> counts = {8, 30, 19, 17, 7, 13, 13, 27, 20,
                                     6, 20, 15, 14, 5, 17, 3,  3,  3};
    const auto& menus = expectedSubmenus();
    for (size_t i = 0; i < menus.size(); ++i) {
        const Submenu menu = resolve(menus[i].rangeId, kEnglish);
        EXPECT_FALSE(menu.caption.trimmed().isEmpty()) << menus[i].rangeId;
        EXPECT_EQ(menu.entries.size(), size_t(counts[i])) << menus[i].rangeId;
        QStringList names = namesOf(menu);
        EXPECT_TRUE(sameNames(names, englishNames(menus[i])))
            << menus[i].rangeId << ": " << names.join(' ').toStdString();
    }
}

TEST(InsertMenus, EveryEntryHasCaptionAndSyntaxAndEveryReachedIdExists)
{
    for (const ExpectedSubmenu& expected : expectedSubmenus()) {
        for (int offset : {0, kEnglish}) {
            // The ids come back as German numbers, hence the offset added below. They include
            // entries the menu hides, so a gap behind a "#" caption is found too.
            const Submenu menu = resolve(expected.rangeId, offset);
            for (int id : menu.ids)
                EXPECT_TRUE(texttable::contains(id + offset)) << "text " << id + offset;
            for (const MenuEntry& e : menu.entries) {
                if (!e.separator()) {
                    EXPECT_FALSE(e.name().isEmpty())
                        << expected.rangeId + offset << ": " << e.caption.toStdString();
                }
            }
        }
    }
}

// Constant pairs 2210-2379: caption, then symbol or "symbol|value".
TEST(InsertMenus, ConstantPairsGiveTheKeypadKeysAndTheBrowserRows)
{
    for (int offset : {0, kEnglish}) {
        int keys = 0, browserRows = 0;
        QStringList symbols;
        // 85 pairs are visited and 45 must carry a symbol; the rest are passed over by the check
        // for a blank symbol.
        for (int k = 2210; k <= 2378; k += 2) {
            const QString caption = t(k + offset);
            const QString symbol = t(k + 1 + offset);
            ASSERT_TRUE(texttable::contains(k + offset) && texttable::contains(k + 1 + offset))
                << k + offset;
            if (symbol.trimmed().isEmpty()) continue;
            EXPECT_FALSE(caption.trimmed().isEmpty()) << k + offset;
            EXPECT_NE(caption.trimmed(), QString("-")) << k + offset;
            ++keys;
            // Rows for the browser need an underscore in the symbol line, so "Pi" is a key but no
            // row: three of the 45 lack one.
            if (symbol.contains('_')) ++browserRows;
            // Takes the part before "|": "c_phi|1.61803398874989484820" gives "c_phi". A symbol
            // without a value is taken whole, and "c_u " loses its blank.
            symbols << symbol.section('|', 0, 0).trimmed();
        }
        EXPECT_EQ(keys, 45) << offset;
        EXPECT_EQ(browserRows, 42) << offset;
        EXPECT_EQ(symbols.first(), QString("Pi"));
        EXPECT_EQ(symbols.last(), QString("c_atm"));
        // A set drops duplicates, so 45 again means that no symbol is used twice.
        EXPECT_EQ(QSet<QString>(symbols.begin(), symbols.end()).size(), 45);
    }
    // The loop above passes over pairs with a blank symbol, so it would not notice a lost
    // separator; these four are checked by number.
    for (int separator : {2284, 2304, 2318, 2352}) {
        EXPECT_EQ(t(separator), QString("-"));
        EXPECT_TRUE(t(separator + 1).trimmed().isEmpty());
    }
    EXPECT_EQ(t(2219), QString("c_phi|1.61803398874989484820"));
    // Name and value must agree in both languages, decimal point included.
    EXPECT_EQ(t(2219 + kEnglish), t(2219));
}

TEST(InsertMenus, ColourLinesDefineTheSameColoursInBothLanguages)
{
    // For "Schwarz|cBlack=rgb(0;0;0)" the captures are 1 the caption "Schwarz", 2 the name
    // "cBlack" and 3 to 5 the colour parts. The anchors reject anything before or after.
    const QRegularExpression line(
        R"(^([^|]+)\|(c[A-Za-z]+)=rgb\(([0-9.]+);([0-9.]+);([0-9.]+)\)$)");
    int colours = 0;
    for (int n = 2450; n <= 2479; ++n) {
        ASSERT_TRUE(texttable::contains(n) && texttable::contains(n + kEnglish)) << n;
        const QString de = t(n), en = t(n + kEnglish);
        // A gap must be the same gap in both languages, down to the number of blanks.
        if (de.trimmed().isEmpty() || de == "-") {
            EXPECT_EQ(en, de) << n;
            continue;
        }
        const auto mde = line.match(de), men = line.match(en);
        ASSERT_TRUE(mde.hasMatch() && men.hasMatch()) << n;
        EXPECT_EQ(mde.captured(2), men.captured(2)) << n;
        for (int c = 3; c <= 5; ++c) {
            // Compared as text, so "1" and "1.0" would count as different.
            EXPECT_EQ(mde.captured(c), men.captured(c)) << n;
            // Colour parts are fractions: 1, not 255, is the upper end.
            const double fraction = mde.captured(c).toDouble();
            EXPECT_TRUE(fraction >= 0.0 && fraction <= 1.0) << n;
        }
        ++colours;
    }
    EXPECT_EQ(colours, 26);
    EXPECT_TRUE(t(2451).contains("cWhite"));
}

// Advert records: count, then per record hint, address, blank, "normal;hover" pictures, blank.
TEST(Adverts, RecordsReachTextsAndPicturesThatExist)
{
    // Collected over both languages. 13 German and 9 English adverts with two pictures each make
    // 44, the size expected at the end, so no picture may serve twice.
    QSet<int> pictures;
    for (int offset : {0, kEnglish}) {
        bool ok = false;
        const int count = t(3099 + offset).toInt(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(count, offset == 0 ? 13 : 9);
        for (int n = 1; n <= count; ++n) {
            // Records are five texts long: German advert 13 starts at 3160, English advert 9 at
            // 6140.
            const int base = 3100 + 5 * (n - 1) + offset;
            for (int j = 0; j < 5; ++j)
                EXPECT_TRUE(texttable::contains(base + j)) << base + j;
            EXPECT_FALSE(t(base).trimmed().isEmpty()) << base;
            // The address place must exist, as checked above, but hold nothing.
            EXPECT_EQ(t(base + 1), QString()) << base;
            const QStringList pair = t(base + 3).split(';');
            ASSERT_EQ(pair.size(), 2) << base;
            for (const QString& p : pair) {
                const int picture = p.toInt(&ok);
                // The range has 44 numbers and the set must reach 44, so together the adverts use
                // each picture number in it.
                EXPECT_TRUE(ok && picture >= 20000 && picture <= 20043) << base;
                pictures.insert(picture);
            }
        }
    }
    EXPECT_EQ(pictures.size(), 44);
}

} // namespace
