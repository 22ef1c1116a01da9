// The main window's side of data import and export: clipboard, file dialogs, the editor windows
// and the spreadsheet view.
#include "mainwindow/datahost.h"

#include "mainwindow/frmzorv.h"
#include "mainwindow/mainpictures.h"
#include "platform/core/atomicwrite.h"
#include "platform/core/programfolder.h"
#include "platform/ui/spreadsheetview.h"
#include "services/paths.h"
#include "services/ui/commondialogs.h"
#include "toolwindows/editor.h"
#include "toolwindows/texteditor.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

MainDataHost::MainDataHost(frmZorv& main, SpreadsheetOpener* opener)
    : main_(main), opener_(opener)
{
}

MainDataHost::~MainDataHost()
{
    // Files that were never completed are in the list too; removing a path that does not exist
    // merely fails.
    for (const QString& path : csvFiles_)
        QFile::remove(path);
}

QString MainDataHost::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void MainDataHost::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QStringList MainDataHost::chooseOpenFiles(const QString& title, const QString& startPath)
{
    const QString answer = modComDLG::showOpenDialog(startPath, QString(), title, true);
    if (answer.isEmpty())
        return {};
    // A single part is already the full path. With several, the first is the folder and the rest
    // are names in it: "/data", "a.csv", "b.csv" becomes "/data/a.csv" and "/data/b.csv".
    const QStringList parts = answer.split(QChar(0));
    if (parts.size() == 1)
        return parts;
    QStringList paths;
    const QDir folder(parts.first());
    for (qsizetype k = 1; k < parts.size(); ++k)
        paths.append(folder.filePath(parts[k]));
    return paths;
}

QString MainDataHost::chooseSaveFile(const QString& title, const QString& startPath)
{
    return modComDLG::showSaveDialog(startPath, QString(), title);
}

void MainDataHost::showTextEditor(const QString& text, const QString& name,
                                  const ColumnLabels& labels)
{
    // This object goes along as the editor's host, and curEditor_ as the slot number that
    // curEditor() gives out afterwards.
    modTextEditor::showTextEditor({main_.editorForms(), curEditor_, *this}, -1, text, name,
                                  labels);
}

QIcon MainDataHost::editorToolbarPicture(const QString& key, bool large) const
{
    return mainwindow::toolbarIcon(key, large);
}

void MainDataHost::editorVariableFromText(const QString& text, const QString& name,
                                          const ColumnLabels& labels)
{
    modTextEditor::variableFromText(main_.evalState(), text, name, labels);
}

SpreadsheetView MainDataHost::showInSpreadsheet(const SpreadsheetRows& rows, const QString&)
{
    DesktopSpreadsheet desktop;
    // The reference may point to the local object above, so it must not be kept beyond this call.
    SpreadsheetOpener& opener = opener_ ? *opener_ : desktop;
    if (!opener.available())
        return {};
    // The file name is a counter, never the matrix name; the file stays until the program ends.
    const QString name = ComBas::newTempName(QStringLiteral("matrix"), QStringLiteral(".csv"));
    // With an empty name this is the Temporary folder itself, which is then reported as the file
    // that could not be written.
    const QString path = QDir(programfolder::tempPath()).filePath(name);
    SpreadsheetView view;
    if (name.isEmpty()) {
        view.unwrittenFile = path;
        return view;
    }
    // Listed before the first byte is written, so that the destructor removes the file whichever
    // way the rest goes.
    csvFiles_.append(path);
    // Row by row into the file; a stopped or failed file leaves nothing behind to open.
    atomicwrite::Writer out(path);
    // The rows are pulled through the callback one piece at a time, so the whole text never stands
    // in memory here. A false result counts as canceled, and the writer goes without a commit.
    if (!rows([&out](QByteArrayView bytes) { out.write(bytes.data(), bytes.size()); })) {
        view.canceled = true;
        return view;
    }
    // The file is opened only after the commit has succeeded; otherwise the caller gets the path
    // in unwrittenFile and shown keeps its initial value.
    if (!out.commit())
        view.unwrittenFile = path;
    else
        view.shown = opener.open(path);
    return view;
}
