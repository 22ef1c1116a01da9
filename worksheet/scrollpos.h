#pragma once

#include "worksheet/textview.h"

// Keeps the view of the worksheet across a rewrite of its text: the rewrite is bracketed by
// saveScrollPos, which also stops the painting of the editor, and restoreScrollPos, which
// scrolls back and paints again, so that the user sees one change and no jump.
namespace modRTFtxtHighlight {

struct ScrollPoint {
    int x = 0;
    int y = 0;
};

// The editor's scroll point; with lock the editor stops painting until restoreScrollPos.
ScrollPoint saveScrollPos(TextView editor, bool lock);

// Scrolls to the point (within the range of the text as it is now) and resumes painting.
void restoreScrollPos(TextView editor, ScrollPoint point);

} // namespace modRTFtxtHighlight
