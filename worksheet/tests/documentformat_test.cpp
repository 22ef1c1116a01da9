#include "worksheet/documentformat.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

TEST(DocumentFormat, MergesOnlyWhereSomethingChanges)
{
    QTextDocument doc;
    QTextCharFormat font;
    font.setFontPointSize(14);
    font.setForeground(Qt::blue);
    QTextCursor(&doc).insertText("1+1\n\n 2", font);

    // Everything has it, the empty line included: the text is not touched (nor laid out again).
    const int steps = doc.availableUndoSteps();
    EXPECT_TRUE(documentHasFormat(doc, font));
    mergeIntoDocument(doc, font);
    EXPECT_EQ(doc.availableUndoSteps(), steps);

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    EXPECT_FALSE(documentHasFormat(doc, bold));
    mergeIntoDocument(doc, bold);
    EXPECT_GT(doc.availableUndoSteps(), steps);
    EXPECT_TRUE(documentHasFormat(doc, bold));
    EXPECT_TRUE(documentHasFormat(doc, font)); // merged, not replaced
}

} // namespace
