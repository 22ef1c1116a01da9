// The argument count of every built-in name, through the worksheet line: one argument more than
// the name takes is refused, and one less is refused too, unless the function reference shows
// the last argument in brackets with its default. The calls come from the function table, so a
// name added to it is checked as well.

#include "functions/functiontable.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Names whose last argument has a default (in brackets in the function reference), and the
// names whose single argument may be empty (a label, a text, cld()).
const QSet<QString>& lastArgumentHasDefault()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char* name :
             {"int", "diff", "SUM", "fixP", "animate", "PROD", "hist", "plot", "plotlogy",
              "plotlogx", "plotlogxy", "plotpolar", "plotxy", "plotPC", "hermite", "legendre",
              "chebyshev", "Laguerre", "Airy", "Besself", "bessel", "ellipticalint", "expint",
              "fresnelint", "incgamma", "invincgamma", "trigint", "f_FD", "f_BE", "fillCurve",
              "ChooseColorTable", "viewCurveLegend", "viewColorLegend", "load", "save", "lspace",
              "norm", "kond", "decomp", "create", "size", "flip", "edit", "setdatatype",
              // an empty text
              "len", "lenb", "cld", "ylabel", "xlabel", "diagtitle", "newdiag",
              // matrix() is a random matrix
              "matrix"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}

QString call(const char* name, int count)
{
    QStringList args;
    for (int k = 0; k < count; ++k)
        args.append(QStringLiteral("1"));
    return QString::fromLatin1(name) + QLatin1Char('(') + args.join(QLatin1Char(';')) +
           QLatin1Char(')');
}

class ArgumentCounts : public DriverHome {
protected:
    void SetUp() override
    {
        DriverHome::SetUp();
        ASSERT_TRUE(folder.isValid());
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path())); // save() and load() stay in here
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder);
        DriverHome::TearDown();
    }

    QTemporaryDir folder;
    QString previousFolder;
};

TEST_F(ArgumentCounts, OneMoreAndOneLessThanEachNameTakes)
{
    const QRegularExpression tooMany(
        QStringLiteral("Too many arguments for \\S+: the function takes at most \\d+, and the line "
                       "gives it (\\d+)\\."));
    const QRegularExpression tooFew(QStringLiteral("Too (less|few) arguments"),
                                    QRegularExpression::CaseInsensitiveOption);
    EvalDriver driver({"en", "rad", "point", "0"});
    int checked = 0;
    for (const BuiltinFunction& f : builtinFunctionTable()) {
        const QString name = QString::fromLatin1(f.name);
        SCOPED_TRACE(f.name);
        if (f.valueCount >= 0) {
            const QString line = call(f.name, f.valueCount + 1);
            const QString shown = driver.evaluateLine(line);
            const QRegularExpressionMatch m = tooMany.match(shown);
            EXPECT_TRUE(m.hasMatch()) << line.toStdString() << "\n" << shown.toStdString();
            EXPECT_EQ(m.captured(1), QString::number(f.valueCount + 1));
        }
        const int fewer = f.valueCount > 0 ? f.valueCount - 1 : 0;
        if (f.valueCount == 0)
            continue; // now: nothing to leave out
        const QString line = call(f.name, fewer);
        const QString shown = driver.evaluateLine(line);
        if (lastArgumentHasDefault().contains(name))
            EXPECT_FALSE(tooFew.match(shown).hasMatch()) << line.toStdString() << "\n"
                                                         << shown.toStdString();
        else
            EXPECT_TRUE(tooFew.match(shown).hasMatch()) << line.toStdString() << "\n"
                                                        << shown.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 201); // every name but now
}

} // namespace
