#pragma once

#include "services/desktop.h"

#include <QMessageBox>

#include <memory>

class QWidget;

// The desktop of the services on Qt: system boxes as QMessageBox, documents and web addresses
// through QDesktopServices. The program installs one with ComBas::setDesktop at start.
namespace ComBas {

class MessageBoxDesktop final : public Desktop {
public:
    int showBox(const SystemBox& box) override;
    bool openUrl(const QUrl& url) override;
};

// The message box for a system box, parented to parent (may be null), not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const SystemBox& box, QWidget* parent);

// The answer code of a button of such a box (Cancel for a box closed otherwise).
int boxAnswer(QMessageBox::StandardButton button);

} // namespace ComBas
