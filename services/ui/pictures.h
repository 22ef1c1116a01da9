#pragma once

#include <QIcon>
#include <QString>

namespace ComBas {

// A picture of the program's own set (resources/pictures), by its file name without ".png";
// the 2x version is taken on high-density screens. A null icon when there is none.
QIcon picture(const QString& name);

} // namespace ComBas
