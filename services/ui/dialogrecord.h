#pragma once

#include <QString>

#include <functional>

// The request and answer record of the multi-page dialog (frmOPs). A caller fills the fields its
// page reads, sets mode to the page, shows the dialog and reads the answer back unless
// dialogCancelled is set.
struct DialogRequest {
    QString prompt;       // page 17: label above the input
    QString text;         // page 17: initial text in, entered text out
    QString groupCaption; // page 17: caption of the page frame
    QString values;       // page 0: four values joined by "|"; page 17: window caption
    QString caption;      // page 0: window caption; page 9: chosen shortcut
    QString labels;       // page 0: four labels joined by "|"; page 17: history list
    int selectMode = 0;   // page 9
    int mode = 0;         // the page: 0, 9 or 17
    int pixelUnits = 0;   // page 0: 1 "Pixel", 0 no unit, else "mm"
    // page 0: values 0 and 1, and 2 and 3, are ranges from-to; one that runs backwards is
    // refused in place
    bool rangePairs = false;

    bool operator==(const DialogRequest&) const = default;
};

namespace ComBas {

inline DialogRequest dialogRecord;
inline bool dialogCancelled = false; // the last multi-page or options dialog was cancelled

// Shows the multi-page dialog modally for dialogRecord. The tool windows install the real
// dialog; without one the request counts as cancelled.
using DialogRunner = std::function<void()>;
void setDialogRunner(DialogRunner runner);
void showDialogRecord();

} // namespace ComBas
