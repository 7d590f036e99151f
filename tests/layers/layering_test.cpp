// The directions of dependence between the folders: the platform layers know
// nothing outside platform/, the case layer stands on platform/ and the data
// module only, the shared widgets on neither window. A file that includes
// across these lines fails this test.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct Layer {
    QString folder;            // relative to the source root, with a trailing '/'
    QStringList mayInclude;    // prefixes of quoted includes it may name
};

const QList<Layer> &layers()
{
    static const QList<Layer> l = {
        {QStringLiteral("platform/"), {QStringLiteral("platform/")}},
        {QStringLiteral("cases/"),
         {QStringLiteral("platform/"), QStringLiteral("cases/"), QStringLiteral("app/Datamodule.h")}},
        {QStringLiteral("widgets/"),
         {QStringLiteral("platform/"), QStringLiteral("cases/"), QStringLiteral("widgets/"),
          QStringLiteral("app/Application.h"), QStringLiteral("app/Datamodule.h")}},
    };
    return l;
}

// Every quoted include under the layers that crosses a line, as
// "file: included".
QStringList LayerViolations(const QString &root)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    const QDir base(root);
    for (const Layer &layer : layers()) {
        QDirIterator it(base.filePath(layer.folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            const QString relative = base.relativeFilePath(path);
            const QString folder = relative.left(relative.lastIndexOf(QLatin1Char('/')) + 1);
            for (auto m = include.globalMatch(text); m.hasNext();) {
                QString name = m.next().captured(1);
                // A name without a folder, or one that starts with "./" or
                // "../", is found from the including file's folder.
                if (!name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
                    name = folder + name;
                name = QDir::cleanPath(name);
                bool allowed = false;
                for (const QString &prefix : layer.mayInclude)
                    allowed = allowed || name.startsWith(prefix);
                if (!allowed)
                    found << relative + QStringLiteral(": ") + name;
            }
        }
    }
    return found;
}

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(Layering, SourcesKeepTheirDirections)
{
    const QStringList found = LayerViolations(QStringLiteral(WOKANDOR_SOURCE_DIR));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(Layering, CrossingIncludesAreFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    write(root + "platform/ui/a.cpp", "#include \"a.h\"\n#include \"platform/sql/sql.h\"\n#include <QString>\n");
    write(root + "platform/ui/b.cpp", "#include \"app/Datamodule.h\"\n  #  include \"../../register/Frmmain.h\"\n");
    write(root + "cases/c.cpp", "#include \"app/Datamodule.h\"\n#include \"newcase/Frmnowa.h\"\n#include \"platform/ui/cursor.h\"\n");
    write(root + "widgets/w.cpp", "#include \"register/Frmmain.h\"\n#include \"widgets/Velmogrid.h\"\n");
    QStringList found = LayerViolations(root);
    found.sort();
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(),
              "cases/c.cpp: newcase/Frmnowa.h\n"
              "platform/ui/b.cpp: app/Datamodule.h\n"
              "platform/ui/b.cpp: register/Frmmain.h\n"
              "widgets/w.cpp: register/Frmmain.h");
}
