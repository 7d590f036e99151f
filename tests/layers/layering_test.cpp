// The directions of dependence between the folders of src/, bottom to top: the
// platform core (sql, rtf, text, fs), the platform's user-interface parts
// (ui, report), the spreadsheet writer (sheet), the store, the case layer,
// the shared widgets, each window folder on its own (none includes
// another) and the program's top (app). The build keeps them (each layer's
// target sees only the folders of the layers it links); this test reads the
// sources as well, so that a relative include ("../") or a new folder cannot
// slip past, the engine's header stays inside platform/sql, and no two units
// include each other.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Layer {
    QStringList folders;    // relative to the source root, each with a trailing '/'
    QStringList mayInclude; // prefixes of quoted includes it may name
};

// The name by which a file is included: its path under src/, and under
// src/windows/ for a window folder's file; a file outside src/ keeps its
// path from the source root.
QString includeName(const QString &path)
{
    for (const QLatin1String base : {QLatin1String("src/windows/"), QLatin1String("src/")})
        if (path.startsWith(base))
            return path.mid(base.size());
    return path;
}

// The folders `names` (include names) under `base`.
QStringList under(const QString &base, const QStringList &names)
{
    QStringList folders;
    for (const QString &name : names)
        folders << base + name;
    return folders;
}

QStringList operator+(const QStringList &a, const char *b)
{
    return a + QStringList{QString::fromLatin1(b)};
}

const QList<Layer> &layers()
{
    static const QList<Layer> l = [] {
        const QStringList core = {QStringLiteral("platform/core/"), QStringLiteral("platform/sql/"),
                                  QStringLiteral("platform/rtf/"), QStringLiteral("platform/text/"),
                                  QStringLiteral("platform/fs/")};
        const QStringList ui = {QStringLiteral("platform/ui/"), QStringLiteral("platform/report/")};
        const QStringList windows = {QStringLiteral("register/"), QStringLiteral("newcase/"),
                                     QStringLiteral("details/"), QStringLiteral("reports/"), QStringLiteral("about/")};
        const QStringList store = core + "store/";
        const QStringList cases = store + "cases/";
        const QStringList sheet = {QStringLiteral("platform/sheet/")};
        const QStringList widgets = cases + ui + sheet + "widgets/";
        const QString src = QStringLiteral("src/");
        QList<Layer> all{
            {under(src, core), core},
            {under(src, ui), core + ui},
            {under(src, sheet), core + sheet},
            {{QStringLiteral("src/store/")}, store},
            {{QStringLiteral("src/cases/")}, cases},
            {{QStringLiteral("src/widgets/")}, widgets},
        };
        // Each window folder stands on the shared widgets alone: it reaches
        // another folder's windows through the routes, never by an include.
        for (const QString &window : windows)
            all << Layer{{QStringLiteral("src/windows/") + window}, widgets + QStringList{window}};
        all << QList<Layer>{
            // The program's top knows every window (it installs the routes).
            {{QStringLiteral("src/app/")}, widgets + windows + "app/"},
            // The database tools stand on the case layer and below it (the
            // demo generator numbers its cases by the case layer's rules).
            {{QStringLiteral("db/")}, cases + "db/"},
            // The tool that takes the handbook's pictures opens the windows
            // with the program's routes.
            {{QStringLiteral("doc/")}, widgets + windows + "app/" + "doc/"},
        };
        return all;
    }();
    return l;
}

// Folders of the source root that hold no program code.
bool outsideTheProgram(const QDir &root, const QString &folder)
{
    static const QStringList others = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("scripts")};
    // A build folder (wherever it was put) holds generated code.
    return others.contains(folder) || folder.startsWith(QLatin1Char('.')) ||
        QFileInfo::exists(root.filePath(folder + QStringLiteral("/CMakeCache.txt")));
}

// The layer of a file relative to the source root, or null.
const Layer *layerOf(const QString &relative)
{
    for (const Layer &layer : layers())
        for (const QString &folder : layer.folders)
            if (relative.startsWith(folder))
                return &layer;
    return nullptr;
}

struct Source {
    QString path;       // relative to the source root
    QString name;       // the name it is included by (includeName)
    QStringList quoted; // quoted includes, as include names
    QStringList angled; // names in angle brackets
    QString text;
};

// Every .h and .cpp file of the program's folders with its includes.
QList<Source> sources(const QString &root)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*([<"])([^">]+)[">])re"),
                                            QRegularExpression::MultilineOption);
    const QDir base(root);
    QList<Source> found;
    for (const QString &folder : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (outsideTheProgram(base, folder))
            continue;
        QDirIterator it(base.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString relative = base.relativeFilePath(path);
            Source source{relative, includeName(relative), {}, {}, QString::fromUtf8(file.readAll())};
            const QString &text = source.text;
            const QString here = source.path.left(source.path.lastIndexOf(QLatin1Char('/')) + 1);
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch match = m.next();
                QString name = match.captured(2);
                if (match.captured(1) == QLatin1String("<")) {
                    source.angled << name;
                    continue;
                }
                // A name without a folder, or one that starts with "./" or
                // "../", is found from the including file's folder.
                if (!name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
                    name = includeName(QDir::cleanPath(here + name));
                source.quoted << QDir::cleanPath(name);
            }
            found << source;
        }
    }
    return found;
}

// Every include that crosses a line, as "file: included"; every file outside
// the layers as "file: in no layer"; the engine's header above platform/sql
// as "file: <ibase.h>".
QStringList LayerViolations(const QString &root)
{
    QStringList found;
    for (const Source &source : sources(root)) {
        const Layer *layer = layerOf(source.path);
        if (!layer) {
            found << source.path + QStringLiteral(": in no layer");
            continue;
        }
        for (const QString &name : source.quoted) {
            bool allowed = false;
            for (const QString &prefix : layer->mayInclude)
                allowed = allowed || name.startsWith(prefix);
            if (!allowed)
                found << source.path + QStringLiteral(": ") + name;
        }
        if (!source.path.startsWith(QLatin1String("src/platform/sql/")) &&
            (source.angled.contains(QStringLiteral("ibase.h")) || source.quoted.contains(QStringLiteral("ibase.h"))))
            found << source.path + QStringLiteral(": <ibase.h>");
    }
    return found;
}

// Every place where the shared widgets or a window reach into the data
// module's members (`DM->`), as "file:line". They ask the case layer, or use
// the session they were given.
QStringList DataModuleReaches(const QString &root)
{
    static const QRegularExpression reach(QStringLiteral(R"re(\bDM\s*->)re"));
    static const QStringList folders = {QStringLiteral("src/widgets/"), QStringLiteral("src/windows/")};
    QStringList found;
    for (const Source &source : sources(root)) {
        if (std::none_of(folders.cbegin(), folders.cend(),
                         [&](const QString &folder) { return source.path.startsWith(folder); }))
            continue;
        const QStringList lines = source.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (reach.match(lines[i]).hasMatch())
                found << source.path + QLatin1Char(':') + QString::number(i + 1);
    }
    found.sort();
    return found;
}

// The text of a source without its comments, string and character literals
// (left empty), preprocessor lines and Qt's declaration macros.
QString codeOnly(const QString &text)
{
    static const QRegularExpression noise(
        QStringLiteral(R"re(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'|^\s*#[^\n]*)re"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption);
    static const QRegularExpression macros(QStringLiteral(
        R"re(\bQ_(?:OBJECT|GADGET)\b|\bQ_(?:PROPERTY|ENUM|FLAG|DISABLE_COPY|DISABLE_COPY_MOVE|DECLARE_FLAGS)\s*\([^)]*\))re"));
    QString code = text;
    code.replace(noise, QStringLiteral(" "));
    code.replace(macros, QStringLiteral(" "));
    return code;
}

// Where the brace that opens at `from` closes (or the text's end).
qsizetype closingBrace(const QString &code, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('{'))
            ++depth;
        else if (code[i] == QLatin1Char('}') && --depth == 0)
            return i;
    }
    return code.size();
}

// A declaration without the arguments of its templates.
QString withoutTemplateArguments(QString declaration)
{
    static const QRegularExpression arguments(QStringLiteral(R"re(<[^<>]*>)re"));
    for (qsizetype before = -1; before != declaration.size();) {
        before = declaration.size();
        declaration.replace(arguments, QString());
    }
    return declaration;
}

// The data members a class body declares in its public sections (a class
// starts private); functions, types, friends and compile-time constants are
// not data.
QStringList publicDataMembers(const QString &body)
{
    static const QRegularExpression label(
        QStringLiteral(R"re(^\s*(public|protected|private|signals|Q_SIGNALS)(?:\s+(?:slots|Q_SLOTS))?\s*$)re"));
    static const QRegularExpression notData(QStringLiteral(
        R"re(^(?:using|typedef|friend|template|enum|class|struct|union|static_assert|(?:inline\s+)?(?:static\s+)?(?:inline\s+)?constexpr|static\s+const)\b)re"));
    // A function: an operator, or parentheses that are not a pointer's.
    static const QRegularExpression pointer(QStringLiteral(R"re(\(\s*\*)re"));
    const auto isFunction = [](const QString &head) {
        return head.contains(QRegularExpression(QStringLiteral(R"re(\boperator\b)re"))) ||
            (head.contains(QLatin1Char('(')) && !pointer.match(head).hasMatch());
    };
    static const QRegularExpression name(QStringLiteral(R"re((\w+)\s*(?:\[[^\]]*\])?\s*$)re"));
    static const QRegularExpression pointerName(QStringLiteral(R"re(\(\s*\*\s*(\w+)\s*\))re"));
    QStringList found;
    QString access = QStringLiteral("private");
    QString statement;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == QLatin1Char('{')) {
            // A function's body ends its declaration; a type's body or a
            // braced initializer is part of it.
            // A braced default argument stays inside its parentheses.
            const QString head = withoutTemplateArguments(statement).section(QLatin1Char('='), 0, 0);
            const bool inParentheses = statement.count(QLatin1Char('(')) > statement.count(QLatin1Char(')'));
            i = closingBrace(body, i);
            if (!inParentheses && isFunction(head) &&
                !QRegularExpression(QStringLiteral(R"re(^\s*(?:class|struct|enum|union)\b)re")).match(head).hasMatch())
                statement.clear();
            else
                statement += QStringLiteral("{}");
            continue;
        }
        if (c == QLatin1Char(':') && body.mid(i, 2) != QLatin1String("::") &&
            (i == 0 || body[i - 1] != QLatin1Char(':'))) {
            const QRegularExpressionMatch m = label.match(statement);
            if (m.hasMatch()) {
                access = m.captured(1);
                statement.clear();
                continue;
            }
        }
        if (c != QLatin1Char(';')) {
            statement += c;
            continue;
        }
        const QString declaration = statement.simplified();
        statement.clear();
        if (access != QLatin1String("public") || declaration.isEmpty() || notData.match(declaration).hasMatch())
            continue;
        const QString head =
            withoutTemplateArguments(declaration).section(QLatin1Char('='), 0, 0).section(QLatin1Char('{'), 0, 0);
        if (isFunction(head))
            continue;
        const QRegularExpressionMatch pointed = pointerName.match(head);
        const QRegularExpressionMatch m = pointed.hasMatch() ? pointed : name.match(head);
        found << (m.hasMatch() ? m.captured(1) : declaration);
    }
    return found;
}

// Every public data member of a class in the headers whose paths start with
// one of `places`, as "file: Class::member".
QStringList PublicData(const QString &root, const QStringList &places)
{
    const QStringList &folders = places;
    static const QRegularExpression classHead(
        QStringLiteral(R"re(\bclass\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^{;]*)?\{)re"));
    QStringList found;
    for (const Source &source : sources(root)) {
        if (!source.path.endsWith(QLatin1String(".h")) ||
            std::none_of(folders.cbegin(), folders.cend(),
                         [&](const QString &folder) { return source.path.startsWith(folder); }))
            continue;
        const QString code = codeOnly(source.text);
        for (auto m = classHead.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const qsizetype open = match.capturedEnd() - 1;
            const QString body = code.mid(open + 1, closingBrace(code, open) - open - 1);
            for (const QString &member : publicDataMembers(body))
                found << source.path + QStringLiteral(": ") + match.captured(1) + QStringLiteral("::") + member;
        }
    }
    found.sort();
    return found;
}

// The same of the windows' folders and the shared widgets. A window shows
// commands and the results its caller reads through functions; its state is
// its own.
QStringList PublicWindowData(const QString &root)
{
    return PublicData(root, {QStringLiteral("src/widgets/"), QStringLiteral("src/windows/")});
}

// Every pair of units (a header and its source file) of which each includes
// the other, as "a <-> b".
QStringList MutualIncludes(const QString &root)
{
    auto unit = [](const QString &path) { return path.left(path.lastIndexOf(QLatin1Char('.'))); };
    QMap<QString, QSet<QString>> includes;
    for (const Source &source : sources(root))
        for (const QString &name : source.quoted)
            if (unit(name) != unit(source.name))
                includes[unit(source.name)].insert(unit(name));
    QStringList found;
    for (auto it = includes.cbegin(); it != includes.cend(); ++it)
        for (const QString &other : it.value())
            if (it.key() < other && includes.value(other).contains(it.key()))
                found << it.key() + QStringLiteral(" <-> ") + other;
    found.sort();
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
    write(root + u"src/platform/ui/a.cpp"_s, "#include \"a.h\"\n#include \"platform/sql/sql.h\"\n#include <QString>\n");
    write(root + u"src/platform/ui/b.cpp"_s,
          "#include \"app/Datamodule.h\"\n  #  include \"../../windows/register/Frmmain.h\"\n");
    write(root + u"src/platform/sql/s.cpp"_s,
          "#include \"platform/ui/cursor.h\"\n#include <ibase.h>\n#include \"sql.h\"\n");
    write(root + u"src/platform/rtf/r.cpp"_s,
          "#include \"platform/text/cp1250.h\"\n#include \"platform/report/report.h\"\n");
    write(root + u"src/store/d.cpp"_s,
          "#include \"platform/sql/sql.h\"\n#include \"cases/Statements.h\"\n#include <ibase.h>\n");
    write(root + u"src/cases/c.cpp"_s,
          "#include \"app/Datamodule.h\"\n#include \"newcase/Frmnowa.h\"\n#include \"platform/ui/cursor.h\"\n");
    write(root + u"src/cases/d.cpp"_s, "#include \"store/Datamodule.h\"\n#include \"platform/text/formats.h\"\n");
    write(root + u"src/widgets/w.cpp"_s,
          "#include \"register/Frmmain.h\"\n#include \"widgets/Velmogrid.h\"\n"
          "#include \"platform/ui/messages.h\"\n");
    write(root + u"src/windows/details/x.cpp"_s, "#include \"register/Frmmain.h\"\n#include \"app/Signals.h\"\n");
    // A window folder sees its own folder and the shared widgets, not
    // another window folder (by its name or a relative path).
    write(root + u"src/windows/reports/r.cpp"_s,
          "#include \"r.h\"\n#include \"reports/Preview.h\"\n#include \"widgets/Routes.h\"\n"
          "#include \"../details/Frmszczegoly.h\"\n");
    write(root + u"src/windows/register/m.cpp"_s,
          "#include \"register/Caselist.h\"\n#include \"reports/Frmlistaspraw.h\"\n"
          "#include \"about/Frminformacje.h\"\n#include \"platform/ui/messages.h\"\n");
    write(root + u"src/app/m.cpp"_s, "#include \"register/Frmmain.h\"\n#include \"store/Datamodule.h\"\n");
    write(root + u"db/t.cpp"_s,
          "#include \"platform/sql/sql.h\"\n#include \"cases/Casefields.h\"\n"
          "#include \"widgets/Velmogrid.h\"\n");
    write(root + u"extra/e.cpp"_s, "#include \"platform/sql/sql.h\"\n");
    write(root + u"src/extra/e.cpp"_s, "#include \"platform/sql/sql.h\"\n");
    // A layer's folder outside src/ is in no layer.
    write(root + u"register/o.cpp"_s, "#include \"widgets/Velmogrid.h\"\n");
    // Folders that hold no program code.
    write(root + u"tests/t.cpp"_s, "#include \"app/Startup.h\"\n");
    write(root + u"build/CMakeCache.txt"_s, "");
    write(root + u"build/moc.cpp"_s, "#include \"../register/Frmmain.h\"\n");
    QStringList found = LayerViolations(root);
    found.sort();
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(),
              "db/t.cpp: widgets/Velmogrid.h\n"
              "extra/e.cpp: in no layer\n"
              "register/o.cpp: in no layer\n"
              "src/cases/c.cpp: app/Datamodule.h\n"
              "src/cases/c.cpp: newcase/Frmnowa.h\n"
              "src/cases/c.cpp: platform/ui/cursor.h\n"
              "src/extra/e.cpp: in no layer\n"
              "src/platform/rtf/r.cpp: platform/report/report.h\n"
              "src/platform/sql/s.cpp: platform/ui/cursor.h\n"
              "src/platform/ui/b.cpp: app/Datamodule.h\n"
              "src/platform/ui/b.cpp: register/Frmmain.h\n"
              "src/store/d.cpp: <ibase.h>\n"
              "src/store/d.cpp: cases/Statements.h\n"
              "src/widgets/w.cpp: register/Frmmain.h\n"
              "src/windows/details/x.cpp: app/Signals.h\n"
              "src/windows/details/x.cpp: register/Frmmain.h\n"
              "src/windows/register/m.cpp: about/Frminformacje.h\n"
              "src/windows/register/m.cpp: reports/Frmlistaspraw.h\n"
              "src/windows/reports/r.cpp: details/Frmszczegoly.h");
}

// The windows of the register and the main window still write each other's
// fields; the register's state object takes that over, and then these pairs
// go from the list. A pair that no longer includes each other must go too.
TEST(Layering, WindowsDoNotReachIntoTheDataModule)
{
    EXPECT_EQ(DataModuleReaches(QStringLiteral(WOKANDOR_SOURCE_DIR)).join(QLatin1Char('\n')).toStdString(), "");
}

TEST(Layering, ReachesIntoTheDataModuleAreFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    write(root + u"src/windows/register/M.cpp"_s, "#include \"M.h\"\nvoid f()\n{\n    DM->CaseList()->open();\n}\n");
    write(root + u"src/widgets/W.cpp"_s, "int n = rbTypADM->x + DM -> y;\n");
    // The case layer and the program's top may reach it; a name that only
    // ends in "DM" is another thing.
    write(root + u"src/cases/C.cpp"_s, "void g() { DM->Connection().open(); }\n");
    write(root + u"src/app/S.cpp"_s, "void h() { DM->Connect(); }\n");
    write(root + u"src/windows/details/D.cpp"_s, "void k() { TDM::CloseQuery(q); rbADM->show(); }\n");
    EXPECT_EQ(DataModuleReaches(root).join(QLatin1Char('\n')).toStdString(),
              "src/widgets/W.cpp:1\nsrc/windows/register/M.cpp:4");
}

// A window or widget class keeps its data to itself: callers read it
// through functions (and the fixture below shows a public member is found).
TEST(Layering, NoWindowClassHasPublicData)
{
    EXPECT_EQ(PublicWindowData(QStringLiteral(WOKANDOR_SOURCE_DIR)).join(QLatin1Char('\n')).toStdString(), "");
}

// The data module's connection, transactions and queries are its own: the
// sessions and the case layer are handed what they work with.
TEST(Layering, TheDataModuleHasNoPublicData)
{
    EXPECT_EQ(PublicData(QStringLiteral(WOKANDOR_SOURCE_DIR), {QStringLiteral("src/store/Datamodule.h")})
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
}

TEST(Layering, PublicDataOfAWindowClassIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    write(root + u"src/windows/details/W.h"_s,
          "#pragma once\n"
          "#include <functional>\n"
          "// A window; public: int commented;\n"
          "class TW : public QDialog {\n"
          "    Q_OBJECT\n"
          "    Q_PROPERTY(int x READ x)\n"
          "    int hidden = 0;\n"
          "public:\n"
          "    enum class Kind { A, B };\n"
          "    struct Row { int a; };\n"
          "    using Rows = QVector<Row>;\n"
          "    static constexpr int Width = 5;\n"
          "    explicit TW(QWidget *owner = nullptr, const char *name = \"a;b\");\n"
          "    ~TW() override;\n"
          "    const QString &Lp() const { return lp_; }\n"
          "    void Change(const std::function<void(Row &)> &change) { change(row_); }\n"
          "    int Size(const QModelIndex &parent = {}) const override;\n"
          "    bool operator==(const TW &) const = default;\n"
          "    QString Lp2;\n"
          "    std::map<QString, std::pair<int, int>> Places{};\n"
          "    std::function<void(int)> onClick;\n"
          "    void (*callback)(int) = nullptr;\n"
          "    static int Count;\n"
          "    int Cells[3];\n"
          "signals:\n"
          "    void changed(int n);\n"
          "protected:\n"
          "    int shared_ = 1;\n"
          "public slots:\n"
          "    void apply();\n"
          "    Kind kind = Kind::A;\n"
          "private:\n"
          "    QString lp_;\n"
          "    Row row_;\n"
          "};\n"
          "struct Plain { int open; };\n");
    // Outside the windows and the shared widgets: not a window.
    write(root + u"src/cases/C.h"_s, "class C {\npublic:\n    int open;\n};\n");
    write(root + u"src/widgets/G.h"_s, "class G : public QWidget {\n    int a_;\n\npublic:\n    int Rows;\n};\n");
    EXPECT_EQ(PublicWindowData(root).join(QLatin1Char('\n')).toStdString(),
              "src/widgets/G.h: G::Rows\n"
              "src/windows/details/W.h: TW::Cells\n"
              "src/windows/details/W.h: TW::Count\n"
              "src/windows/details/W.h: TW::Lp2\n"
              "src/windows/details/W.h: TW::Places\n"
              "src/windows/details/W.h: TW::callback\n"
              "src/windows/details/W.h: TW::kind\n"
              "src/windows/details/W.h: TW::onClick");
}

TEST(Layering, NoTwoUnitsIncludeEachOther)
{
    EXPECT_EQ(MutualIncludes(QStringLiteral(WOKANDOR_SOURCE_DIR)).join(QLatin1Char('\n')).toStdString(), "");
}

TEST(Layering, MutualIncludesAreFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    // A header and the other unit's source file, in either order.
    write(root + u"src/store/A.h"_s, "#pragma once\n");
    write(root + u"src/store/A.cpp"_s, "#include \"A.h\"\n#include \"store/B.h\"\n");
    write(root + u"src/store/B.h"_s, "#pragma once\n");
    write(root + u"src/store/B.cpp"_s, "#include \"B.h\"\n#include \"A.h\"\n");
    // One direction only, and a unit that includes its own header.
    write(root + u"src/cases/C.cpp"_s, "#include \"C.h\"\n#include \"store/A.h\"\n");
    write(root + u"src/cases/C.h"_s, "#pragma once\n");
    EXPECT_EQ(MutualIncludes(root).join(QLatin1Char('\n')).toStdString(), "store/A <-> store/B");
}
