#pragma once

#include <QString>
#include <QStringList>

// A text of the numbered table in the current language, placeholders filled in order.
QString engineText(int id, const QStringList& values = {});
