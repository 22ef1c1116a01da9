#pragma once

#include "services/texts.h"

namespace ComBas {

// The desktop's language for messages: the first of LC_ALL, LC_MESSAGES and LANG that names one
// ("C" and "POSIX" name none) is German or not.
bool desktopSpeaksGerman();

// For its lifetime (when active) the texts follow the desktop's language: for what is said
// before the settings, which hold the chosen language, could be read.
class DesktopLanguage {
public:
    explicit DesktopLanguage(bool active = true) : saved_(langOffset)
    {
        if (active)
            langOffset = desktopSpeaksGerman() ? 0 : 3000;
    }
    ~DesktopLanguage() { langOffset = saved_; }
    DesktopLanguage(const DesktopLanguage&) = delete;
    DesktopLanguage& operator=(const DesktopLanguage&) = delete;

private:
    int saved_;
};

} // namespace ComBas
