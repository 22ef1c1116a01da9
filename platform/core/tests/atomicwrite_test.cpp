#include "platform/core/atomicwrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A full disk, a nearly full one and enough room: the file is replaced whole or not at all,
// and no temporary file is left behind.
TEST(AtomicWrite, ReplacesTheFileWholeOrKeepsTheOldOne)
{
    const QByteArray fresh(100000, 'n');
    struct Case {
        qint64 space;
        bool written;
    };
    for (const Case& c : {Case{0, false}, Case{1000, false}, Case{99999, false},
                          Case{100000, true}, Case{-1, true}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("C_DefTxt.fil");
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old settings");
        }
        atomicwrite::setSpaceLeftForTests(c.space);
        const atomicwrite::Result result = atomicwrite::writeFile(path, fresh);
        atomicwrite::setSpaceLeftForTests(-1);
        EXPECT_EQ(result.ok, c.written) << c.space;
        EXPECT_EQ(contentOf(path), c.written ? fresh : QByteArray("old settings")) << c.space;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"C_DefTxt.fil"}) << c.space;
        if (!c.written) {
            EXPECT_EQ(result.error, QFileDevice::ResourceError) << c.space;
            EXPECT_FALSE(result.systemText.isEmpty()) << c.space;
        }
    }
}

TEST(AtomicWrite, AFolderThatIsNotThereFailsAtOpening)
{
    QTemporaryDir dir;
    const atomicwrite::Result result = atomicwrite::writeFile(dir.filePath("no/such.fil"), "x");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.opened);
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such.fil")));
}

} // namespace
