#include "diagram/model/colormaps.h"

namespace modPlot {

bool colorMapsAvailable()
{
    return false;
}

double plotColorMap(EvalState&, CVariables&, const QStringList&)
{
    return 0.0;
}

qint16 chooseColorTable(EvalState&, QString&, qint32&, QString&, CVariables*)
{
    return 0;
}

} // namespace modPlot
