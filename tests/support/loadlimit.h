#pragma once

#include <QThread>

#include <algorithm>
#include <cstdlib>

// A wall-clock limit for the program's own work. On a machine busier than its cores (the suite
// beside other builds) the process waits for a core too, so the limit grows with the load of the
// last minute; on an idle machine it stays as set.
inline qint64 limitAtThisLoad(qint64 ms)
{
    double load[1] = {0.0};
    const int cores = std::max(1, QThread::idealThreadCount());
    const double share = getloadavg(load, 1) == 1 ? load[0] / cores : 1.0;
    return qint64(double(ms) * std::max(1.0, share));
}
