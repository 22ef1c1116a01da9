#pragma once

#include "engine/evalstate.h"

// The engine's and the worksheet's messages in the program's message dialog.
class DialogMessages final : public MessageDisplay {
public:
    void showMessage(const QString& body, const QString& buttons, const QString& title,
                     const QString& defaultButton, int style) override;
};
