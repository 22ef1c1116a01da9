/*
 * Fills the engine's lookup tables from literal text and answers name queries on them.
 * buildEngineTables must run before findFunction, isBuiltinName and lineStylePattern can find
 * anything, while isAbsentFunction is static and keeps a set of its own. Function names are split
 * into groups by argument count; from those groups come a bar-separated list and a case-folded
 * set. findFunction walks the groups to get a group and position, whereas isBuiltinName makes one
 * set lookup that also accepts the absent names.
 */
#include "engine/enginetables.h"

namespace {

// The built-in names of each argument-count group, as " |"-led texts split at "|".
const char* const groupTexts[7] = {
    " |bin2num|hex2num|oct2num|date2num|day|month|year|weekday|len|lenb|f2c|c2f|cld|roman2num|"
    "time2num|ylabel|xlabel|diagtitle|newdiag|delete|identity",
    " |SIN|COS|TAN|ATN|EXP|LN|LOG|COT|SINH|COSH|TANH|SGN|FIX|num2int|RND|ABS|SQR|NOT|SEC|COSEC|"
    "ARCSIN|ARCCOS|ARCTAN|ARCSEC|ARCCOSEC|ARCCOT|SECH|COSECH|ARSINH|ARCOSH|ARTANH|ARSECH|"
    "ARCOSECH|ARCOTH|COTH|num2oct|num2bin|num2hex|bin2num|hex2num|oct2num|date2num|num2date|now|"
    "day|month|year|weekday|len|lenb|f2c|c2f|cld|num2roman|roman2num|gamma|ord|zeta|hold|"
    "lfac|erfc|erf|num2time|time2num|diag|newdiag|ylabel|xlabel|diagtitle|delete|"
    "identity|transpose|det|inv|length|tr|bidiag|hess|eigvec|eigval|re|im|conj|euler|psif|dawson",
    " |Y_lm|int|diff|plot|plotlogy|plotlogx|plotlogxy|hist|animate|dens_hg|dist_hg|dens_simpson|"
    "dist_simpson|plotPC|hyper2f1|hermite|legendre|chebyshev|Laguerre",
    " |DipolX|DipolY|DipolZ",
    " |LaguerreG|RGB|DateAdd|prefix|DateDiff|DateSerial|TimeSerial|if|ChooseColorTable|conv|"
    "hyper1f1|invincgamma|incgamma|expint|ellipticalint|IncBeta|bessel|Besself|invincbeta|"
    "dens_bin|dist_bin|dens_nbin|dist_nbin|dens_uni|dist_uni|dens_erl|dist_erl|dens_norm|"
    "dist_norm|dens_lnorm|dist_lnorm|dist_wei|dens_wei|dist_laplace|dens_laplace|dist_bw|dens_bw|"
    "dens_mises|dist_kum|dens_kum|dens_beta|polynom",
    " |R_Hnl|P_Hnl|SUM|PROD|plotxy|plotpolar",
    " |ROUND|delta|DatePart|bincoeff|lbincoeff|dens_pois|dist_pois|dens_exp|dist_exp|dens_stud|"
    "dist_stud|max|min|dens_mb|beta|ylimit|xlimit|fixP|fillCurve|f_FD|f_BE|load|save|size|"
    "viewCurveLegend|viewColorLegend|matrix|rename|unitvec|lspace|flip|merge|mean|ssd|norm|vecProd|kond|decomp|"
    "rr2c|trigint|fresnelint|BesselJ|Airy|create|setdatatype|edit",
};

// Names the insert menus offer for functions this version does not have: a call of one is
// answered as a function that does not exist, not as an unknown term.
const char* const absentFunctionNames =
    "transp|rank|RGBA|COL2RGB|cprod|encrypt|decrypt|filter|interpol|fitData|regression|"
    "normalize|solve|evalML|setText|setStyleOrder|setColorOrder";

// Entry g belongs to group g, so the order must match groupTexts; the eighth entry serves group 7,
// which has no text there. The value is the count less one: 8 for the group of DipolX means nine
// arguments.
const int groupMaxArgIndex[8] = {0, 0, 3, 8, 2, 4, 1, 1};

// The bars at both ends let a search for "|c_R|" match the whole name and not the start of
// "|c_R_|". The µ makes this text non-Latin-1 in its stored bytes, hence fromUtf8 when it is read.
const char* const constantNames =
    "|PI|E|c_mp|c_mn|c_me|c_m\u00B5|c_a0|c_h|c_\u00B5Nk|c_\u00B5B|c_h_|c_a|c_re|c_lc|c_gp|c_lcp|"
    "c_lcn|c_R_|c_u|c_\u00B5p|c_\u00B5e|c_\u00B5n|c_\u00B5\u00B5|c_Fa|c_e|c_NA|c_k|c_Vm|c_R|c_c0|"
    "c_c1|c_c2|c_sig|c_e0|c_\u00B50|c_Phi0|c_g|c_G0|c_Z0|c_t0|c_f|c_atm|i|";

} // namespace

void buildEngineTables(EngineTables& t)
{
    for (int g = 0; g < 7; ++g)
        t.functionGroups[size_t(g)].names = QString::fromUtf8(groupTexts[g]).split(QLatin1Char('|'));
    // Splitting at the blank gives an empty filler at index 0 and a lone "|" at index 1, so this
    // group adds only bars to the joined list below.
    t.functionGroups[7].names = QStringLiteral(" |").split(QLatin1Char(' '));
    for (int g = 0; g < 8; ++g)
        t.functionGroups[size_t(g)].maxArgIndex = groupMaxArgIndex[g];

    // Besides the names whose defaults fill an empty call: "now" takes no value at all,
    // "matrix()" is a random matrix (the single argument "rand") and "create()" takes defaults.
    t.emptyArgFunctionList =
        QStringLiteral("|viewCurveLegend|viewColorLegend|load|now|matrix|create|");

    // Halves e until adding it to 1 no longer changes the sum. With IEEE doubles this stops at
    // 2^-53, where 1 + e rounds back to 1, so the doubled value is 2^-52, about 2.2e-16.
    double e = 1.0;
    while (1.0 + e > 1.0)
        e *= 0.5;
    t.machEps = 2.0 * e;
    t.machEps100 = 100.0 * t.machEps;

    // The index is the priority, so moving a character to another string changes how tightly it
    // binds.
    t.operatorGroups = {QStringLiteral("\u00B9\u00B8=<>+-"), QStringLiteral("*/\\%"),
                        QStringLiteral("^\u00AA!?"), QStringLiteral("&|\u00B0")};
    t.operatorChars = t.operatorGroups[0] + t.operatorGroups[1] + t.operatorGroups[2] +
                      t.operatorGroups[3];

    // Assigned afresh, so a second build drops names that compiles have added.
    t.plotVarNames = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                      QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("R"),
                      QStringLiteral("Phi"), QStringLiteral("Theta")};

    // Group 0 is left out without losing a name, since each of its names stands in group 1 too.
    QString list;
    for (int g = 1; g < 8; ++g)
        list += t.functionGroups[size_t(g)].names.join(QLatin1Char('|')) + QLatin1Char('|');
    // The blank fillers must go first: "dawson| |Y_lm" becomes "dawson||Y_lm", and only then can
    // the doubled bar shrink to one. The replacement makes a single pass, so the four bars after
    // "edit" end as two.
    list.remove(QLatin1Char(' '));
    list.replace(QStringLiteral("||"), QStringLiteral("|"));
    t.functionNameList = list;
    t.builtinNames.clear();
    // The bars at both ends of the list also yield empty pieces, so the set holds the empty string
    // and isBuiltinName is true for an empty name.
    for (const QString& name : list.split(QLatin1Char('|')))
        t.builtinNames.insert(name.toCaseFolded());
    // These go into the set but not into functionNameList or a group, so isBuiltinName accepts
    // "rank" while findFunction does not find it.
    for (const QString& name : QString::fromLatin1(absentFunctionNames).split(QLatin1Char('|')))
        t.builtinNames.insert(name.toCaseFolded());

    // A snapshot: later additions to plotVarNames do not reach this text.
    t.plotVarList = t.plotVarNames.join(QLatin1Char('|'));
    t.constantNameList = QString::fromUtf8(constantNames);

    t.lineStyleTable = {{QStringLiteral("solid"), QStringLiteral("-")},
                        {QStringLiteral("dash"), QStringLiteral("---...")},
                        {QStringLiteral("dot"), QStringLiteral("-..")},
                        {QStringLiteral("dashdot"), QStringLiteral("---..-..")},
                        {QStringLiteral("dashdotdot"), QStringLiteral("---..-..-..")}};
    t.built = true;
}

// The lowest group wins for a name held twice: "bin2num" gives group 0, position 1, though group 1
// lists it as well. The filler at index 0 makes positions count from 1, so "cos" gives group 1,
// position 2. On false, group and position keep the caller's values.
bool EngineTables::findFunction(const QString& name, int& group, int& position) const
{
    for (int g = 0; g < 7; ++g) {
        const QStringList& names = functionGroups[size_t(g)].names;
        for (int j = 0; j < names.size(); ++j) {
            if (names[j].compare(name, Qt::CaseInsensitive) == 0) {
                group = g;
                position = j;
                return true;
            }
        }
    }
    return false;
}

// The name is folded the same way as the stored keys, which is what makes the lookup ignore case;
// it is not trimmed.
bool EngineTables::isBuiltinName(const QString& name) const
{
    return builtinNames.contains(name.toCaseFolded());
}

bool EngineTables::isAbsentFunction(const QString& name)
{
    // Built on the first call and kept, so this works even before the tables are filled.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const QString& n : QString::fromLatin1(absentFunctionNames).split(QLatin1Char('|')))
            set.insert(n.toCaseFolded());
        return set;
    }();
    return names.contains(name.toCaseFolded());
}

QString EngineTables::lineStylePattern(const QString& name) const
{
    // A name of blanks alone also counts as empty and gives "-". Whole names are compared, so "
    // Dash " finds "---..." and never the entry of "dashdot".
    const QString key = name.trimmed().isEmpty() ? QStringLiteral("solid") : name.trimmed();
    for (const auto& [styleName, pattern] : lineStyleTable)
        if (styleName.compare(key, Qt::CaseInsensitive) == 0)
            return pattern;
    return QString();
}
