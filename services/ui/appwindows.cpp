#include "services/ui/appwindows.h"

namespace ComBas {

AppWindows& appWindows()
{
    static AppWindows windows;
    return windows;
}

} // namespace ComBas
