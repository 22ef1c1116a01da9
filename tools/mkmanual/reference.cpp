/*
 * Turns the program's live menus and tables into three HTML strings for the manual. An engine
 * state and an unshown main window's menus are set up first, and the chapter functions then read
 * them: the function chapter walks the menu and adds the built-ins it left out, the unit chapter
 * walks the unit table, and the constant chapter evaluates what its menu offers. Small helpers
 * below escape text and assemble headings, tables and entries, so the chapters deal mostly with
 * what to include and in which order.
 */
#include "tools/mkmanual/reference.h"

#include "engine/enginetables.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "functions/computation.h"
#include "functions/functiontable.h"
#include "math/unitconversion.h"
#include "menus/insertmenus.h"
#include "menus/mainmenus.h"
#include "platform/core/runtime.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"
#include "worksheet/keywords.h"

#include <QMainWindow>
#include <QMenu>
#include <QSet>
#include <QToolBar>

#include <algorithm>

namespace manual {
namespace {

// Numbers of entries in the text table. The two column texts hold their captions separated by '|'.
constexpr int kFurtherNames = 3444, kFurtherNamesIntro = 3447, kSameAs = 3448, kUnitColumns = 3449,
              kConstantColumns = 3473;
// One text holding the category names separated by commas, in the order of the unit table's
// categories.
constexpr int kCategoryNames = 1298;

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A menu caption without its mnemonic marks.
QString plainCaption(QString caption)
{
    // A doubled mark stands for a real ampersand, so it is parked as \x01 while the single marks
    // are removed: "&Cut && Paste" becomes "Cut & Paste".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption.trimmed();
}

// "f(x; y)" gives "f"; a syntax without a parenthesis is taken whole.
QString nameOf(const QString& syntax)
{
    const qsizetype paren = syntax.indexOf(u'(');
    return (paren < 0 ? syntax : syntax.left(paren)).trimmed();
}

QString heading(const QString& title)
{
    return QStringLiteral("<h2>%1</h2>\n").arg(escaped(title));
}

// Leaves the table element open: the caller appends the rows and the closing tag.
QString tableHead(const QStringList& columns)
{
    // Columns past the third reuse the last width.
    static constexpr int kWidths[] = {34, 38, 28}; // percent of the page
    QString row = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" "
                                 "border=\"0\"><thead><tr>");
    for (qsizetype i = 0; i < columns.size(); ++i)
        row += QStringLiteral("<th align=\"left\" width=\"%1%\" bgcolor=\"#e8e8e8\">%2</th>")
                   .arg(kWidths[std::min<qsizetype>(i, 2)])
                   .arg(escaped(columns[i]));
    return row + QStringLiteral("</tr></thead>\n");
}

// Cells go in as HTML, so the caller escapes plain text before passing it.
QString tableRow(const QStringList& cells)
{
    QString row = QStringLiteral("<tr>");
    for (const QString& c : cells)
        row += QStringLiteral("<td valign=\"top\">%1</td>").arg(c);
    return row + QStringLiteral("</tr>\n");
}

// A text of the text table as HTML: its rich-text paragraphs become lines.
QString linesOf(const QString& rich)
{
    // Paragraphs that come out empty are dropped. Each line is escaped before joining, so a <br/>
    // in the result is always a line break and functionEntry can split on it.
    QStringList lines;
    for (const QString& paragraph : rich.split(QStringLiteral("\\par")))
        if (const QString line = ComBas::rtfToPlain(paragraph); !line.isEmpty())
            lines.append(escaped(line));
    return lines.join(QStringLiteral("<br/>"));
}

// One entry of the function reference: the syntax in bold, the description below.
QString functionEntry(const QString& syntax, const QString& description)
{
    // Splitting yields at least one element even for an empty syntax, so first() is valid.
    const QStringList lines = linesOf(syntax).split(QStringLiteral("<br/>"));
    QString html = QStringLiteral("<b>%1</b>").arg(lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i)
        html += QStringLiteral("<br/>") + lines[i];
    if (const QString described = linesOf(description); !described.isEmpty())
        html += QStringLiteral("<br/>") + described;
    return QStringLiteral("<p style=\"margin-top:2px; margin-bottom:6px\">%1</p>\n").arg(html);
}

// Works in two passes: the menu's entries fill the set of listed names, and the built-in table is
// then checked against that set.
QString functionChapter(const MainMenus& menus, const KeywordTables& tables)
{
    QString html;
    QSet<QString> listed; // case-folded names the menu lists
    for (QMenu* family : menus.mnuFunc.submenus) {
        if (!family || !family->menuAction()->isVisible())
            continue;
        html += heading(plainCaption(family->title()));
        // A separator only notes a gap, which is written once an entry follows: several separators
        // in a row give one gap, and trailing ones give none.
        bool gap = false;
        for (QAction* item : family->actions()) {
            if (!item->isVisible())
                continue;
            if (item->isSeparator()) {
                gap = true;
                continue;
            }
            const QString syntax = item->data().toString().trimmed();
            if (EngineTables::isAbsentFunction(nameOf(syntax)))
                continue; // offered by the menu, answered as not in this version
            if (gap)
                html += QStringLiteral("<p style=\"margin:0\"></p>\n");
            gap = false;
            html += functionEntry(syntax, plainCaption(item->text()));
            listed.insert(nameOf(syntax).toCaseFolded());
        }
    }

    // Built-in names the menu does not list: aliases of listed ones, and the rest as the help
    // bar describes them.
    const std::span<const BuiltinFunction> table = builtinFunctionTable();
    QString further;
    for (const BuiltinFunction& f : table) {
        const QString name = QString::fromLatin1(f.name);
        if (listed.contains(name.toCaseFolded()))
            continue;
        QString description;
        // Two names with equal branch and code are the same function. f itself cannot match here,
        // since its name is not listed; the first listed match in table order is named.
        for (const BuiltinFunction& g : table) {
            const QString other = QString::fromLatin1(g.name);
            if (g.branch == f.branch && g.code == f.code && listed.contains(other.toCaseFolded())) {
                description = ComBas::resText(kSameAs, other.toLower());
                break;
            }
        }
        // Without a caption either, the entry shows the name alone.
        if (description.isEmpty())
            description = tables.keywordCaptions.value(name);
        further += functionEntry(name.toLower(), description);
    }
    if (!further.isEmpty())
        html += heading(ComBas::resText(kFurtherNames)) +
                QStringLiteral("<p>%1</p>\n").arg(escaped(ComBas::resText(kFurtherNamesIntro))) +
                further;
    return html;
}

QString unitChapter(const UnitTable& units)
{
    // Matched to the table by position; a category beyond the end of this list gets an empty
    // heading.
    const QStringList categories = ComBas::resText(kCategoryNames).split(u',');
    const QStringList columns = ComBas::resText(kUnitColumns).split(u'|');
    const modMathConversion::UnitCategories& table = units.categories();
    QString html;
    for (std::size_t c = 0; c < table.size(); ++c) {
        const bool scale = int(c) == modMathConversion::kTemperature; // factors are scale codes
        html += heading(categories.value(qsizetype(c)).trimmed());
        html += tableHead(scale ? columns.mid(0, 2) : columns);
        for (const modMathConversion::Unit& u : table[c]) {
            QString name = modMathConversion::shownName(u.name).trimmed();
            // Indexing the first character needs a name that is not empty.
            if (!name.isEmpty())
                name[0] = name[0].toUpper();
            QStringList cells{QStringLiteral("<b>%1</b>").arg(escaped(u.symbol)), escaped(name)};
            if (!scale)
                cells.append(escaped(rt::cstr(u.factor)));
            html += tableRow(cells);
        }
        html += QStringLiteral("</table>\n");
    }
    return html;
}

QString constantChapter(const MainMenus& menus, EvalState& state)
{
    const QStringList columns = ComBas::resText(kConstantColumns).split(u'|');
    QString html;
    const ConstantMenu& c = menus.mnuConst;
    for (QMenu* group : c.groups) {
        if (!group || !group->menuAction()->isVisible())
            continue;
        // Rows are gathered before the heading, so a group with nothing to show leaves neither a
        // heading nor an empty table.
        QString rows;
        for (QAction* item : group->actions()) {
            if (!item->isVisible() || item->isSeparator())
                continue;
            // The action's data holds the symbol, which is both printed and used to look up the
            // value; its text is the descriptive name.
            const QString symbol = item->data().toString().trimmed();
            rows += tableRow({escaped(plainCaption(item->text())),
                              QStringLiteral("<b>%1</b>").arg(escaped(symbol)),
                              escaped(constantValueText(state, symbol))});
        }
        if (rows.isEmpty())
            continue;
        html += heading(plainCaption(group->title())) + tableHead(columns) + rows +
                QStringLiteral("</table>\n");
    }
    return html;
}

} // namespace

Reference buildReference()
{
    // The state must be complete before the chapters run: units are read from its unit table and
    // constant values are worked out with it.
    EvalState state;
    modParser::initParser(state, 8);
    installComputation(state);
    state.unitTable().buildUnitTable();

    // Declared before the menus so that it outlives them; it also owns the toolbar. It need not be
    // shown, because the chapters ask the actions for their visibility, not the widgets.
    QMainWindow form;
    auto* toolbar = new QToolBar(&form);
    MainMenus menus(&form, toolbar);
    menus.build();
    KeywordTables tables;
    // Must run before functionChapter, which takes the captions of unlisted built-ins from these
    // tables.
    InsertMenuBuilder(menus, {}).build(state, tables);

    return {functionChapter(menus, tables), unitChapter(state.unitTable()),
            constantChapter(menus, state)};
}

} // namespace manual
