#pragma once

#include <QString>

// The main window's status-bar panel "hint", which long loops of the function library write.
class StatusHint {
public:
    virtual ~StatusHint() = default;
    virtual void setHint(const QString& text) = 0;
};
