/*
 * Checks the common dialogs' helpers first on plain values, then on dialogs that are really shown,
 * and finally on the paths that come back from file dialogs. The dialog calls block until they are
 * answered, so a test arranges the answer beforehand: either a modal hook that returns a code, or
 * a zero-delay timer that runs in the dialog's own event loop and operates the active QFileDialog.
 * The result is then compared with the caller's value or the returned path.
 */
#include "services/ui/commondialogs.h"

#include "platform/core/keystate.h"
#include "windowtestsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace {

TEST(CommonDialogs, CentredPositionRoundsHalves)
{
    // Half of the space left over on each axis: (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234.
    EXPECT_EQ(modComDLG::centredPosition({400, 300}, {1024, 768}), QPoint(312, 234));
    // The halves are 311.5 and 233.5; truncation would give 311 and 233.
    EXPECT_EQ(modComDLG::centredPosition({401, 301}, {1024, 768}), QPoint(312, 234));
    // A dialog wider than the screen gets a negative x, (1024 - 1100) / 2 = -38, and is not
    // clamped to 0.
    EXPECT_EQ(modComDLG::centredPosition({1100, 300}, {1024, 768}), QPoint(-38, 234));
}

TEST(CommonDialogs, FiltersBecomeQtFilters)
{
    EXPECT_EQ(modComDLG::qtFilter({}), QString());
    // The input alternates description and pattern. A pattern the description already shows is not
    // added again, while "Alle Dateien" gets its "(*.*)".
    EXPECT_EQ(modComDLG::qtFilter(u"Text (*.txt)|*.txt|Alle Dateien|*.*"_qs),
              u"Text (*.txt);;Alle Dateien (*.*)"_qs);
    // Several patterns of one entry are parted by semicolons in the input and by spaces in Qt's
    // form.
    EXPECT_EQ(modComDLG::qtFilter(u"Daten|*.csv;*.txt"_qs), u"Daten (*.csv *.txt)"_qs);
}

TEST(CommonDialogs, HookPlacesEveryDialogAtTheFirstCentredPosition)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QDialog first, second, later;
    first.resize(400, 300);
    second.resize(200, 100);
    modComDLG::hookDialog(-1, -1);
    first.show();
    second.show();
    modComDLG::unhookDialog();
    later.resize(200, 100);
    later.move(5, 5);
    later.show();
    const QPoint centre = modComDLG::centredPosition(first.frameGeometry().size(), screen);
    EXPECT_EQ(first.pos(), centre);
    // The second dialog is smaller, yet takes the first one's place. On a 1024 x 768 screen with
    // frameless windows both would stand at (312, 234), where centring the second by itself would
    // give (412, 334).
    EXPECT_EQ(second.pos(), centre);
    EXPECT_EQ(later.pos(), QPoint(5, 5));
    modComDLG::unhookDialog(); // harmless without a hook
}

TEST_F(WindowServicesTest, CancelledDialogsLeaveTheCallersValues)
{
    // The hook captures this by reference, so setting it to 0 further down turns the same hook
    // from cancelling to accepting.
    int answer = 1;
    QStringList kinds;
    modal::ScopedHook hook([&](const modal::Question& q) {
        kinds.append(q.kind);
        return std::optional<int>(answer);
    });
    QRgb colour = qRgb(10, 20, 30);
    EXPECT_FALSE(ComBas::chooseColor(colour));
    EXPECT_EQ(colour, qRgb(10, 20, 30));
    QFont font(u"Liberation Sans"_qs, 11);
    EXPECT_FALSE(ComBas::chooseFont(font));
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_EQ(modComDLG::showOpenDialog(u"/tmp/a.txt"_qs, {}, u"Open"_qs, false), QString());
    EXPECT_EQ(modComDLG::showSaveDialog(u"/tmp/a.txt"_qs, {}, u"Save"_qs), QString());
    answer = 0;
    EXPECT_TRUE(ComBas::chooseColor(colour));
    EXPECT_EQ(modComDLG::showSaveDialog(u"/tmp/b.txt"_qs, {}, u"Save"_qs), u"/tmp/b.txt"_qs);
    // Only the four cancelled calls are compared, since the accepted ones add their kinds to the
    // list as well.
    EXPECT_EQ(kinds.mid(0, 4),
              (QStringList{u"colour"_qs, u"font"_qs, u"openFile"_qs, u"saveFile"_qs}));
}

} // namespace

namespace {

// A dialog given no folder opens in the user's documents or home folder, not in the folder the
// program was started from; a given folder is kept.
TEST(CommonDialogs, AFileDialogWithoutAFolderOpensInTheUsersFolder)
{
    QTemporaryDir given;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString users = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    const QString startedIn = QDir::currentPath();
    QTemporaryDir elsewhere;
    // The working folder is made different from the user's folder, so a dialog that fell back to
    // it would fail the comparison.
    QDir::setCurrent(elsewhere.path());
    struct Case {
        QString path, folder;
    };
    // A bare file name counts as having no folder, just like an empty path.
    for (const Case& c : {Case{QString(), users}, Case{u"sheet.RTF"_qs, users},
                          Case{given.filePath(u"sheet.RTF"_qs), given.path()}}) {
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
        modComDLG::showOpenDialog(c.path, {}, u"Open"_qs, false);
        EXPECT_EQ(shown, QDir(c.folder).absolutePath()) << c.path.toStdString();
    }
    QDir::setCurrent(startedIn);
}

// The chosen file type gives its extension to a name that ends in none of the types, also to a
// name with a dot of its own.
TEST(CommonDialogs, ASavedNameWithoutExtensionGetsTheChosenTypes)
{
    QTemporaryDir dir;
    const QString filter = u"Rich Text Format (*.RTF) |*.RTF|Textdatei (*.TXT) |*.TXT|Alle (*.*) |*.*"_qs;
    struct Case {
        int filterIndex;
        QString typed, saved;
    };
    // Only an ending found among the filter's types counts as an extension: "x.txt" stays under
    // the RTF type and "v2.rtf" matches regardless of case, but the ".5" of "run1.5" does not
    // count, so .TXT is added. The *.* type has no extension to give.
    for (const Case& c : {Case{0, u"sheet"_qs, u"sheet.RTF"_qs}, Case{1, u"sheet"_qs, u"sheet.TXT"_qs},
                          Case{2, u"sheet"_qs, u"sheet"_qs}, Case{0, u"x.txt"_qs, u"x.txt"_qs},
                          Case{1, u"run1.5"_qs, u"run1.5.TXT"_qs}, Case{0, u"v2.rtf"_qs, u"v2.rtf"_qs},
                          Case{2, u"run1.5"_qs, u"run1.5"_qs}}) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectNameFilter(dialog->nameFilters().at(c.filterIndex));
            // Selecting a filter from code does not emit this signal, so it is sent by hand as a
            // user's choice would send it.
            emit dialog->filterSelected(dialog->nameFilters().at(c.filterIndex));
            dialog->selectFile(dir.filePath(c.typed));
            // QFileDialog declares accept as protected, so it is invoked by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const QString path =
            modComDLG::showSaveDialog(dir.filePath(u"old.RTF"_qs), filter, u"Speichern"_qs, true);
        EXPECT_EQ(QFileInfo(path).fileName(), c.saved) << c.filterIndex;
    }
}

// Typed into the name box with the keys and Return, as a person saves a picture: a name with a
// dot of its own gets the chosen type's extension; one that ends in another kind of file's
// extension stays as typed, for the caller to refuse, rather than becoming "curve.png.JPG".
TEST(CommonDialogs, ATypedNameWithADotGetsTheChosenTypesOnReturn)
{
    QTemporaryDir dir;
    const QString filter = u"JPEG File Interchange Format (*.JPG) |*.JPG|Windows Bitmap (*.BMP) |*.BMP"_qs;
    const std::pair<QString, QString> rows[] = {
        {u"run1.5"_qs, u"run1.5.JPG"_qs},   {u"v2.final"_qs, u"v2.final.JPG"_qs},
        {u"curve.png"_qs, u"curve.png"_qs}, {u"curve.pdf"_qs, u"curve.pdf"_qs},
        {u"curve.bmp"_qs, u"curve.bmp"_qs}, {u"curve"_qs, u"curve.JPG"_qs},
    };
    for (const auto& [typed, saved] : rows) {
        // The init capture copies the name, because a structured binding cannot be captured
        // directly before C++20.
        QTimer::singleShot(0, [&dir, typed = typed] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Until the window is active there may be no focus widget to receive the keys.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            QWidget* box = QApplication::focusWidget();
            ASSERT_NE(box, nullptr);
            // Selects the proposed "old.JPG", so that the typed path replaces it.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, dir.filePath(typed));
            QTest::keyClick(box, Qt::Key_Return);
        });
        const QString path =
            modComDLG::showSaveDialog(dir.filePath(u"old.JPG"_qs), filter, u"Speichern"_qs, true);
        EXPECT_EQ(path, dir.filePath(saved)) << typed.toStdString();
    }
}

} // namespace
