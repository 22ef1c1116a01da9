/*
 * Looks up built-in constants by name without regard to case. One static array holds the rows; the
 * first lookup builds a hash of pointers into it, which later lookups reuse, while listing callers
 * get a view of the array itself.
 */
#include "engine/constants.h"

#include <QHash>

namespace {

const PhysicalConstant table[] = {
    {"c_e", 1.602176462e-19, 2266},
    {"c_NA", 6.02214199e+23, 2340},
    {"c_g", 9.80665, 2248},
    {"c_mp", 1.67262158e-27, 2270},
    {"c_mn", 1.67492716e-27, 2272},
    {"c_me", 9.109381880000002e-31, 2274},
    {"c_m\u00B5", 1.88353109e-28, 2276},
    {"c_f", 6.6726e-11, 2250},
    {"c_a0", 5.291772082999999e-11, 2286},
    {"c_h", 6.62606876e-34, 2288},
    {"c_\u00B5Nk", 5.05078317e-27, 2292},
    {"c_\u00B5B", 9.27400899e-24, 2294},
    {"c_h_", 1.0545715959999998e-34, 2290},
    {"c_a", 0.007297352533, 2296},
    {"c_re", 2.8179402850000005e-15, 2306},
    {"c_lc", 2.426310215e-12, 2308},
    {"c_gp", 267522212, 2310},
    {"c_lcp", 1.321409847e-15, 2312},
    {"c_lcn", 1.319590898e-15, 2314},
    {"c_R_", 10973731.57, 2320},
    {"c_u", 1.66053873e-27, 2354},
    {"c_\u00B5p", 1.410606633e-26, 2324},
    {"c_\u00B5e", -9.284763625e-24, 2326},
    {"c_\u00B5n", -9.662364000000001e-27, 2328},
    {"c_\u00B5\u00B5", -4.49044813e-26, 2330},
    {"c_Fa", 96485.3415, 2344},
    {"c_k", 1.3806503e-23, 2346},
    {"c_Vm", 0.022413996, 2348},
    {"c_R", 8.314472, 2350},
    {"c_c0", 299792458, 2360},
    {"c_c1", 3.7417710699999997e-16, 2362},
    {"c_c2", 0.014387752, 2364},
    {"c_sig", 5.6704e-08, 2366},
    {"c_e0", 8.854187817620389e-12, 2232}, // 1 / (mu0 c^2), exact
    {"c_\u00B50", 1.2566370614359173e-06, 2234}, // 4 pi 1e-7, exact
    {"c_Phi0", 2.0678336360000004e-15, 2236},
    {"c_G0", 7.748091696e-05, 2238},
    {"c_Z0", 376.73031346177066, 2240}, // mu0 c, exact
    {"c_t0", 273.15, 2376},
    {"c_atm", 1.01325, 2378},
};

QHash<QString, const PhysicalConstant*> buildIndex()
{
    QHash<QString, const PhysicalConstant*> index;
    // Bound by reference, since &c is kept: the address of a copy would dangle after the loop.
    for (const PhysicalConstant& c : table)
        index.insert(QString::fromUtf8(c.name).toCaseFolded(), &c);
    return index;
}

} // namespace

std::span<const PhysicalConstant> physicalConstants()
{
    return table;
}

const PhysicalConstant* findPhysicalConstant(const QString& name)
{
    static const QHash<QString, const PhysicalConstant*> index = buildIndex();
    // Folded just as the keys were, so "C_na" finds "c_NA"; an unknown name gives null.
    return index.value(name.toCaseFolded(), nullptr);
}
