// Export and import of the whole database file, on real files in a
// temporary folder.

#include "register/Frmmain.h"
#include "register/Frmsprawyfiltruj.h"
#include "register/Frmsprawywyszukaj.h"
#include "register/Frmwokanda.h"

#include "platform/ui/errors.h"
#include "store/Datamodule.h"
#include "platform/fs/files.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"

#include "support/controls.h"
#include "support/dbfixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <unistd.h>

using testsupport::DbTest;
using testsupport::Messages;

namespace {

// Parameters for opening database files directly, outside the program's data module. Text is
// exchanged in the WIN1250 character set.
const QStringList kParams = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=plumbcoat"),
                             QStringLiteral("lc_ctype=WIN1250")};

// SHA-256 of a file's bytes, used to prove a file was not changed. A file that cannot be opened
// gives an empty array.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// File names sorted by name, hidden and system files included, so a leftover file of any kind
// shows up in comparisons. Subfolders are not listed.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs `body` with a statement of a transaction of its own, on a connection
// of its own to a database file, and commits.
template <class Body>
void inDatabase(const QString &path, Body body)
{
    sql::Connection c;
    c.setDatabaseName(path);
    c.setParams(kParams);
    c.open();
    // The query runs inside t. The statement is released before the commit, and both before the
    // connection closes.
    sql::Transaction t(&c);
    sql::Query q(&c, &t);
    body(q);
    q.unprepare();
    t.commit();
    c.close();
}

// All statements run in one transaction that commits at the end. If a statement throws, the
// exception leaves before commit is reached.
void runIn(const QString &path, const QStringList &statements)
{
    inDatabase(path, [&](sql::Query &q) {
        for (const QString &s : statements) {
            q.setSql({s});
            q.execute();
        }
    });
}

// The first column of a select in a database file, each value as text.
QStringList readColumn(const QString &path, const QString &select)
{
    // value(0) gives an empty string for a row with no columns instead of failing.
    QStringList out;
    for (const QStringList &row : testsupport::fileRows(path, select))
        out << row.value(0);
    return out;
}

// A register with `cases` cases numbered "<prefix>1", "<prefix>2", ...
// (many cases spread over many data pages).
QString makeRegister(const QString &folder, const QString &name, int cases, const QString &prefix)
{
    // createDatabase gives a file with the program's schema; the cases are then added in a single
    // transaction.
    const QString path = testsupport::createDatabase(folder, name);
    inDatabase(path, [&](sql::Query &q) {
        // :Lp fills both Lp and ZOLp, so each case's ZOLp equals its Lp.
        q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"
                                 " PowodFirma, PozwanyFirma) VALUES (:Lp, :ZO, :Lp, :Powod, 'Nowak Anna',"
                                 " 'ul. Długa 1', 'Gdańsk', 'Eksmisja', 'N', 'N')")});
        for (int i = 1; i <= cases; ++i) {
            // Parameters are set as text for each row. For example, i = 3 with prefix "N" inserts
            // Lp 3, ZO "N3" and a plaintiff ending in 3.
            q.setParam(QStringLiteral("Lp"), QString::number(i));
            q.setParam(QStringLiteral("ZO"), prefix + QString::number(i));
            q.setParam(QStringLiteral("Powod"), QStringLiteral("Wiśniewski Józef %1").arg(i));
            q.execute();
        }
    });
    return path;
}

// A main window over cases 1/06 to 3/06 with Lp 1 to 3. folder is the fixture's temporary
// directory, the same folder that holds the database, as the file listings below show.
class DatabaseFile : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        main = std::make_unique<TMain>();
        Main = main.get();
        for (int i = 1; i <= 3; ++i) {
            CaseRow r;
            r.lp = QString::number(i);
            r.zo = QStringLiteral("%1/06").arg(i);
            r.powod = QStringLiteral("Żurawski Łukasz %1").arg(i);
            insertCase(r);
        }
        main->LoadCaseList();
        folder = dir->path();
    }
    void TearDown() override
    {
        // Both hooks are process-wide; clearing them here stops a failed test's hook from firing
        // in the next test.
        fs::setCopyProgressHook(nullptr);
        TMain::SetImportStepHook(nullptr);
        main.reset();
        DbTest::TearDown();
    }

    // The grid's ZO column as shown, top to bottom.
    QStringList shownZO() { return testsupport::modelColumn(control<VelmoGrid>(*main, u"casesGrid")->model()); }
    QString currentZO()
    {
        // Empty when the list has no current row.
        return DM->CaseList()->currentRow() < 0 ? QString() : DM->CaseList()->fieldText(QStringLiteral("ZO"));
    }
    // Queues the file the save dialog returns and one message box, then runs the export command
    // directly.
    void exportTo(const QString &target)
    {
        ui::queueFileAnswer(target);
        Messages::expect();
        main->ActionEksportBazyExecute();
    }
    // Queues the chosen file, then the answer to the data-loss question when it is asked, then the
    // result box. The result box comes after Yes, or straight away when the import is refused
    // before any question.
    void importFrom(const QString &file, ui::Button answer = ui::Yes, bool askedFirst = true)
    {
        ui::queueFileAnswer(file);
        if (askedFirst)
            Messages::expect(answer);
        if (answer == ui::Yes || !askedFirst)
            Messages::expect();
        main->ActionImportBazyExecute();
    }
    // 0 is the engine's normal state; the freeze test reaches 1 through BEGIN BACKUP.
    int backupState() { return value(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).toInt(); }

    std::unique_ptr<TMain> main;
    QString folder;
};

// ---------------------------------------------------------------- export

TEST_F(DatabaseFile, ExportDialogAsDefined)
{
    // Cancelling still records the dialog, so its settings can be checked.
    ui::queueFileAnswer(std::nullopt);
    main->ActionEksportBazyExecute();
    const ui::FileDialog &d = ui::lastFileDialog();
    EXPECT_EQ(d.caption, QStringLiteral("Zapisz bazę jako:"));
    EXPECT_EQ(d.filter, QStringLiteral("Plik bazy danych (*.gdb)"));
    EXPECT_EQ(d.directory, DM->DatabasePath());
    EXPECT_EQ(d.defaultSuffix, QStringLiteral("gdb"));
    EXPECT_EQ(d.parent, main.get());
    // Cancelling shows no box at all.
    EXPECT_TRUE(Messages::seen().empty());

    ui::queueFileAnswer(std::nullopt);
    main->ActionImportBazyExecute();
    EXPECT_EQ(ui::lastFileDialog().caption, QStringLiteral("Wybierz bazę do zaimportowania:"));
    EXPECT_EQ(ui::lastFileDialog().filter, QStringLiteral("Plik bazy danych (*.gdb)"));
    EXPECT_EQ(ui::lastFileDialog().directory, DM->DatabasePath());
    EXPECT_EQ(ui::lastFileDialog().defaultSuffix, QStringLiteral("gdb"));
    EXPECT_TRUE(Messages::seen().empty());
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(DatabaseFile, ExportTakenRightAfterChangesOpensValidatesAndHoldsEveryCase)
{
    // A change committed just before the export, while the list is open.
    CaseRow r;
    r.lp = QStringLiteral("4");
    r.zo = QStringLiteral("4/06");
    r.adres = QStringLiteral("ul. Źródlana 7");
    insertCase(r);
    // A subfolder of its own, so the listing below sees only what the export left there.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("kopie")));
    const QString target = folder + QStringLiteral("/kopie/kopia.gdb");
    const QStringList before = shownZO();

    exportTo(target);

    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została wyeksportowana"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Informacja"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Information);
    // Only the copy itself: no temporary file beside it.
    EXPECT_EQ(filesIn(folder + QStringLiteral("/kopie")), QStringList{QStringLiteral("kopia.gdb")});
    EXPECT_EQ(
        readColumn(target, QStringLiteral("SELECT ZO FROM Sprawy ORDER BY Lp")),
        (QStringList{QStringLiteral("1/06"), QStringLiteral("2/06"), QStringLiteral("3/06"), QStringLiteral("4/06")}));
    EXPECT_EQ(readColumn(target, QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = 4")),
              QStringList{QStringLiteral("ul. Źródlana 7")});
    QString output;
    // The engine's full validation of the copy; its output is printed on failure.
    EXPECT_TRUE(testsupport::validatesFully(target, &output)) << output.toStdString();
    // The register itself: connection, list and the engine's normal state kept.
    EXPECT_TRUE(DM->Connection().connected());
    EXPECT_EQ(shownZO(), before);
    // The export must end the freeze it took. While frozen, the engine writes changes to a file
    // named after the database with .delta appended; none may remain.
    EXPECT_EQ(backupState(), 0);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(DatabaseFile, ExportEndsAFreezeLeftByAProgramThatEndedDuringACopy)
{
    // Freezes the database the way an interrupted copy would have left it; state 1 confirms the
    // freeze.
    exec(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    ASSERT_EQ(backupState(), 1);
    const QString target = folder + QStringLiteral("/kopia.gdb");
    exportTo(target);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została wyeksportowana"));
    // The export ends this older freeze as well as its own.
    EXPECT_EQ(backupState(), 0);
    EXPECT_EQ(readColumn(target, QStringLiteral("SELECT COUNT(*) FROM Sprawy")), QStringList{QStringLiteral("3")});
    QString output;
    EXPECT_TRUE(testsupport::validatesFully(target, &output)) << output.toStdString();
}

TEST_F(DatabaseFile, ExportReplacesAnExistingFile)
{
    const QString target = folder + QStringLiteral("/stara.gdb");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stara zawartość");
    }
    // The old target is not a database; the export overwrites it.
    exportTo(target);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została wyeksportowana"));
    EXPECT_EQ(readColumn(target, QStringLiteral("SELECT COUNT(*) FROM Sprawy")), QStringList{QStringLiteral("3")});
}

TEST_F(DatabaseFile, ExportOntoTheDatabaseOrTheProgramUnderAnySpellingIsRefused)
{
    // Each target names the open database file or the running program: the path itself, the name
    // in upper case, a symbolic link, a path through '..', a relative path, and the test
    // executable.
    const QFileInfo db(path);
    ASSERT_TRUE(QFile::link(path, folder + QStringLiteral("/dowiazanie.gdb")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("pod")));
    const QString targets[] = {
        path,
        db.absolutePath() + QLatin1Char('/') + db.fileName().toUpper(),
        folder + QStringLiteral("/dowiazanie.gdb"),
        folder + QStringLiteral("/pod/../") + db.fileName(),
        QDir::current().relativeFilePath(path),
        QCoreApplication::applicationFilePath(),
    };
    // The database's bytes before the attempts; no refused export may change them.
    const QByteArray bytes = digest(path);
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        Messages::reset();
        exportTo(target);
        EXPECT_EQ(Messages::last().text, QStringLiteral("Nie można zamienić pliku"));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    }
    EXPECT_EQ(digest(path), bytes);
    // The link stays a link: it was neither written through nor replaced.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/dowiazanie.gdb")).isSymLink());
    EXPECT_TRUE(DM->Connection().connected());
}

TEST_F(DatabaseFile, ExportIntoAFolderThatCannotBeWrittenLeavesNothing)
{
    QString readOnly = folder + QStringLiteral("/tylko-odczyt");
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("tylko-odczyt")));
    // Owner and group may read and enter the folder but not write to it.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // The mode bits do not stop a process whose effective user id is 0, so such a run targets
    // /proc instead.
    if (::geteuid() == 0)
        readOnly = QStringLiteral("/proc"); // even the administrator cannot create files there
    // No file may be added by the failed export.
    const QStringList before = filesIn(readOnly);

    exportTo(readOnly + QStringLiteral("/kopia.gdb"));

    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza nie została poprawnie wyeksportowana"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    EXPECT_EQ(filesIn(readOnly), before);
    EXPECT_FALSE(ui::isBusyCursor());
    // The owner gets write access back before the fixture's folder is cleaned up.
    QFile::setPermissions(folder + QStringLiteral("/tylko-odczyt"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(DatabaseFile, ExportFailingHalfwayKeepsTheOldTargetAndLeavesNoPartialFile)
{
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("kopie")));
    const QString target = folder + QStringLiteral("/kopie/kopia.gdb");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("poprzednia kopia");
    }
    // The previous copy's bytes, to show that the failed export left it untouched.
    const QByteArray old = digest(target);
    // The disk fills up after the first block.
    fs::setCopyProgressHook([](qint64) { throw fs::Error(QStringLiteral("Brak miejsca na dysku")); });

    exportTo(target);

    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza nie została poprawnie wyeksportowana"));
    // The old copy is kept byte for byte, and no partial file sits beside it.
    EXPECT_EQ(digest(target), old);
    EXPECT_EQ(filesIn(folder + QStringLiteral("/kopie")), QStringList{QStringLiteral("kopia.gdb")});
    // The engine is back to its normal state and the register works on.
    fs::setCopyProgressHook(nullptr);
    // The freeze taken for the copy ended even though the copy threw.
    EXPECT_EQ(backupState(), 0);
    EXPECT_TRUE(DM->Connection().connected());
    CaseRow r;
    r.lp = QStringLiteral("9");
    r.zo = QStringLiteral("9/06");
    insertCase(r);
    // A new insert succeeds, so the register accepts writes again: the three cases plus this one.
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 4);
}

// ---------------------------------------------------------------- dialog failures

TEST_F(DatabaseFile, DialogFailureTable)
{
    // From the cases: code 0 ends quietly. Code 1 at the first dialog asks for a second dialog
    // with the older structure, and that dialog's code then decides. Any other code ends with one
    // box naming it, or plain "Błąd" for codes the table gives no name.
    const struct {
        std::vector<unsigned> codes; // the codes the dialogs end with, in order
        const char *message;         // the box shown afterwards, none when empty
        int dialogs;                 // how many dialogs were asked for
    } cases[] = {
        {{0}, "", 1},
        {{1, 0}, "", 2},
        {{1, 1}, "", 2},
        {{1, 2}, "CDERR_INITIALIZATION", 2},
        {{2}, "CDERR_INITIALIZATION", 1},
        {{3}, "CDERR_NOTEMPLATE", 1},
        {{4}, "CDERR_NOHINSTANCE", 1},
        {{5}, "CDERR_LOADSTRFAILURE", 1},
        {{6}, "CDERR_FINDRESFAILURE", 1},
        {{7}, "CDERR_LOADRESFAILURE", 1},
        {{8}, "CDERR_LOCKRESFAILURE", 1},
        {{9}, "CDERR_MEMALLOCFAILURE", 1},
        {{10}, "CDERR_MEMLOCKFAILURE", 1},
        {{11}, "CDERR_NOHOOK", 1},
        {{12}, "CDERR_REGISTERMSGFAIL", 1},
        {{12289}, "FNERR_SUBCLASSFAILURE", 1},
        {{12290}, "FNERR_INVALIDFILENAME", 1},
        {{12291}, "FNERR_BUFFERTOOSMALL", 1},
        {{65535}, "CDERR_DIALOGFAILURE", 1},
        {{13}, "Błąd", 1},
        {{12288}, "Błąd", 1},
    };
    // Export and import share the same dialog handling, so each case runs for both.
    for (bool forExport : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << (forExport ? "export " : "import ") << c.codes.front() << " "
                                              << c.codes.size() << " " << c.message);
            Messages::reset();
            // Answers left by the previous case are dropped first.
            ui::clearFileAnswers();
            for (unsigned code : c.codes)
                ui::queueFileFailure(code);
            ui::queueFileAnswer(QStringLiteral("/nie/pokazany.gdb")); // a third dialog would take this
            const QString message = QString::fromUtf8(c.message);
            if (!message.isEmpty())
                Messages::expect();
            if (forExport)
                main->ActionEksportBazyExecute();
            else
                main->ActionImportBazyExecute();
            // Dialogs shown equals queued entries minus those left. For {1, 2}: 3 queued, 1 left,
            // giving 2. For {0}: 2 queued, 1 left, giving 1.
            EXPECT_EQ(int(c.codes.size()) + 1 - ui::pendingFileAnswers(), c.dialogs);
            // Only the retried dialog has the older structure, so the last dialog has it exactly
            // when two were shown.
            EXPECT_EQ(ui::lastFileDialog().olderStructure, c.dialogs == 2);
            if (message.isEmpty()) {
                EXPECT_TRUE(Messages::seen().empty());
            } else {
                ASSERT_EQ(Messages::seen().size(), 1u);
                EXPECT_EQ(Messages::last().text, message);
                // These boxes carry the application title, no icon and only OK, unlike the
                // program's "Błąd" boxes with an error icon.
                EXPECT_EQ(Messages::last().caption, ui::applicationTitle());
                EXPECT_EQ(Messages::last().icon, ui::Icon::None);
                EXPECT_EQ(Messages::last().buttons, ui::Buttons(ui::Ok));
            }
            EXPECT_FALSE(ui::isBusyCursor());
        }
    }
}

TEST_F(DatabaseFile, RetriedDialogThatGivesAFileGoesOn)
{
    const QString target = folder + QStringLiteral("/ponowna.gdb");
    // Code 1 fails the first dialog; the second, older-structure dialog takes the queued target.
    ui::queueFileFailure(1);
    exportTo(target);
    EXPECT_TRUE(ui::lastFileDialog().olderStructure);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została wyeksportowana"));
    EXPECT_TRUE(QFile::exists(target));
}

// ---------------------------------------------------------------- import

TEST_F(DatabaseFile, ImportOfAValidRegisterReplacesAllDataAndReloads)
{
    // Five cases, N1 to N5. Case Lp 2 gets ZO 2/06, like the current register's second case, so
    // the row that becomes current can be seen.
    const QString other = makeRegister(folder, QStringLiteral("inna.gdb"), 5, QStringLiteral("N"));
    runIn(other, {QStringLiteral("UPDATE Sprawy SET ZO = '2/06' WHERE Lp = 2")});
    // The case remembered last exists in the new file too (Lp 2).
    DM->CaseList()->locate(QStringLiteral("Lp"), QStringLiteral("2"));
    main->List().SetCurrentLp(QStringLiteral("2"));

    // Two boxes follow: the question, answered Yes, then the result.
    importFrom(other);

    ASSERT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(Messages::seen()[0].text, QStringLiteral("Obecna baza zostanie stracona. Czy kontynuować?"));
    EXPECT_EQ(Messages::seen()[0].caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(Messages::seen()[0].icon, ui::Icon::Question);
    EXPECT_EQ(Messages::seen()[0].buttons, ui::Buttons(ui::Yes | ui::No));
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Informacja"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Information);
    EXPECT_EQ(Messages::last().parent, main.get());
    EXPECT_EQ(shownZO(),
              (QStringList{QStringLiteral("N1"), QStringLiteral("2/06"), QStringLiteral("N3"), QStringLiteral("N4"),
                           QStringLiteral("N5")}));
    EXPECT_EQ(currentZO(), QStringLiteral("2/06"));
    // The status bar's third panel counts the cases.
    EXPECT_EQ(main->StatusPanelText(2), QStringLiteral("Pozycji: 5"));
    EXPECT_TRUE(DM->Connection().connected());
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 5);
    // Nothing but the database and the imported file's original.
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("inna.gdb"), QStringLiteral("test.gdb")}));
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(DatabaseFile, ImportRemovesASafetyCopyAndTemporaryFilesLeftByAnEarlierCrash)
{
    const QString other = makeRegister(folder, QStringLiteral("inna.gdb"), 2, QStringLiteral("N"));
    // Leftovers of an earlier interrupted import: a temp.gdb and a copy named after the database
    // with a suffix appended. The import removes both.
    QFile::copy(path, folder + QStringLiteral("/temp.gdb"));
    QFile::copy(path, path + QStringLiteral(".k3j9x0ab"));
    importFrom(other);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("inna.gdb"), QStringLiteral("test.gdb")}));
}

TEST_F(DatabaseFile, FilesThatAreNoRegisterAreRefusedAndTheRegisterStaysAsItWas)
{
    // A larger register to cut short: its rows lie on many pages.
    const QString big = makeRegister(folder, QStringLiteral("duza.gdb"), 3000, QStringLiteral("D"));
    // Only used to cut the file at a whole multiple of this size.
    const qint64 pageSize = 8192;
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        const char *secondLine;
        const char *reason; // what the box says below, before the file's path
    } files[] = {
        {"tekst.gdb",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("To jest zwykły plik tekstowy, nie baza danych.\n");
         },
         "", "Plik nie jest bazą danych:"},
        {"pusty.gdb",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
         },
         "", "Plik nie jest bazą danych:"},
        {"obcieta.gdb",
         [&](const QString &p) {
             QFile::copy(big, p);
             QFile f(p);
             // Keeps half the file, rounded down to a multiple of pageSize. A 10-page file of
             // 81920 bytes is cut to 5 pages, 40960 bytes.
             f.resize((QFileInfo(big).size() / pageSize / 2) * pageSize);
         },
         "", "Plik nie jest bazą danych:"},
        {"inny-program.gdb",
         [](const QString &p) {
             // A valid database with a different schema: it opens, but is refused as not this
             // program's.
             sql::Connection::createDatabase(p,
                                             QStringLiteral("CREATE TABLE Faktury (Nr INTEGER, Kwota NUMERIC(18, 2));"
                                                            "CREATE GENERATOR G_FAKTURY;"),
                                             false);
         },
         "", "Plik nie jest bazą danych tego programu"},
        {"bez-generatora.gdb",
         [](const QString &p) {
             const QString made = testsupport::createDatabase(QFileInfo(p).absolutePath(), QFileInfo(p).fileName());
             // The program's schema minus one generator; a single missing object is enough to
             // refuse the file.
             runIn(made, {QStringLiteral("DROP GENERATOR G_Pozwani")});
         },
         "", "Plik nie jest bazą danych tego programu"},
        {"starsza-wersja.gdb",
         [&](const QString &p) {
             // A valid register with two header bytes overwritten. The refusal adds a second line
             // naming the older server version.
             QFile::copy(big, p);
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             f.seek(18);
             const quint16 ods11 = 0x800B; // a file of the engine's previous generation
             f.write(reinterpret_cast<const char *>(&ods11), 2);
         },
         "Plik zapisała starsza wersja serwera bazy danych, której ten program nie otwiera.",
         "Plik nie jest bazą danych:"},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const QString p = folder + QLatin1Char('/') + QLatin1String(file.name);
        file.make(p);
        const QStringList filesBefore = filesIn(folder);
        const QByteArray bytes = digest(path);
        // An unchanged handle afterwards is taken to mean the register's connection was never
        // replaced.
        const unsigned handle = *DM->Connection().handle();
        const QStringList listBefore = shownZO();
        Messages::reset();

        // Yes is given at the question, so the check comes after it: two boxes, the question and
        // the failure.
        importFrom(p);

        ASSERT_EQ(Messages::seen().size(), 2u);
        // The second line appears only for files that set secondLine, joined to the first by a
        // newline.
        const QString expected = QStringLiteral("Baza nie została poprawnie zaimportowana") +
            (*file.secondLine ? QStringLiteral("\n") + QString::fromUtf8(file.secondLine) : QString());
        EXPECT_EQ(Messages::last().text, expected);
        // Below it, why, naming the file the user chose.
        EXPECT_TRUE(Messages::last().informativeText.startsWith(QString::fromUtf8(file.reason)))
            << Messages::last().informativeText.toStdString();
        // The informative text ends with the chosen file's path in native separators.
        EXPECT_TRUE(Messages::last().informativeText.endsWith(QDir::toNativeSeparators(p)));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
        EXPECT_EQ(digest(path), bytes);
        EXPECT_EQ(*DM->Connection().handle(), handle);
        EXPECT_EQ(shownZO(), listBefore);
        // No copy of the refused file is left in the folder.
        EXPECT_EQ(filesIn(folder), filesBefore);
        EXPECT_FALSE(ui::isBusyCursor());
    }
}

// A register another program works in at this moment (isql-fb, with
// committed and uncommitted changes) is refused; once it has let the file
// go, the same file imports.
TEST_F(DatabaseFile, ImportOfAFileAnotherProgramHoldsOpenIsRefusedAndTheRegisterStays)
{
    const QString other = makeRegister(folder, QStringLiteral("otwarta.gdb"), 4, QStringLiteral("O"));
    // isql creates this file through SHELL once the statements before it have run. The test then
    // knows the update is committed and the insert is still open.
    const QString marker = folder + QStringLiteral("/isql-gotowy");
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // isql-fb keeps the file attached, with an open transaction holding an uncommitted insert.
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                QStringLiteral("plumbcoat"), other});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write(QStringLiteral("UPDATE Sprawy SET ZO = 'X1' WHERE Lp = 1;\nCOMMIT;\n"
                              "INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"
                              " PowodFirma, PozwanyFirma) VALUES (5, 'O5', 5, 'A', 'B', 'C', 'D', 'E', 'N', 'N');\n"
                              "SHELL touch '%1';\n")
                   .arg(marker)
                   .toUtf8());
    ASSERT_TRUE(isql.waitForBytesWritten(10000));
    // Waits up to 1000 × 10 ms, about ten seconds, for the marker.
    for (int i = 0; i < 1000 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    // On timeout, isql's merged output is printed.
    ASSERT_TRUE(QFile::exists(marker)) << isql.readAll().toStdString();
    // Removed so the folder listings compare databases only.
    QFile::remove(marker);
    const QStringList filesBefore = filesIn(folder);
    const QByteArray bytes = digest(path);
    const unsigned handle = *DM->Connection().handle();
    const QStringList listBefore = shownZO();

    importFrom(other);

    ASSERT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza nie została poprawnie zaimportowana"));
    EXPECT_EQ(Messages::last().informativeText,
              QStringLiteral("Plik jest otwarty przez inny program:\n") + QDir::toNativeSeparators(other));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    EXPECT_EQ(digest(path), bytes);
    EXPECT_EQ(*DM->Connection().handle(), handle);
    EXPECT_EQ(shownZO(), listBefore);
    EXPECT_EQ(filesIn(folder), filesBefore);
    EXPECT_FALSE(ui::isBusyCursor());

    // The other program ends its work without the uncommitted change.
    isql.write("ROLLBACK;\nQUIT;\n");
    isql.waitForBytesWritten(10000);
    isql.closeWriteChannel();
    // Waits until isql has exited and so let the file go.
    ASSERT_TRUE(isql.waitForFinished(30000));
    Messages::reset();
    importFrom(other);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
    // X1 comes from the committed update. There is no O5, because the insert was rolled back.
    EXPECT_EQ(shownZO(),
              (QStringList{QStringLiteral("X1"), QStringLiteral("O2"), QStringLiteral("O3"), QStringLiteral("O4")}));
}

TEST_F(DatabaseFile, ImportOfTheCurrentFileUnderAnySpellingIsRefused)
{
    const QFileInfo db(path);
    ASSERT_TRUE(QFile::link(path, folder + QStringLiteral("/dowiazanie.gdb")));
    // A hard link: another name for the same file, with no path that resolves to the database's
    // own.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                     QFile::encodeName(folder + QStringLiteral("/twarde2.gdb")).constData()),
              0);
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("pod")));
    const QString spellings[] = {
        path,
        db.absolutePath() + QLatin1Char('/') + db.fileName().toUpper(),
        folder + QStringLiteral("/dowiazanie.gdb"),
        folder + QStringLiteral("/twarde2.gdb"),
        folder + QStringLiteral("/pod/../") + db.fileName(),
        QDir::current().relativeFilePath(path),
    };
    const QByteArray bytes = digest(path);
    const unsigned handle = *DM->Connection().handle();
    for (const QString &spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        Messages::reset();
        // askedFirst is false: the refusal comes before the question, so only the one error box is
        // queued.
        importFrom(spelling, ui::Yes, false);
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, QStringLiteral("Wybrano aktualną bazę danych"));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    }
    EXPECT_EQ(digest(path), bytes);
    // The database and its connection are untouched after all spellings.
    EXPECT_EQ(*DM->Connection().handle(), handle);
}

TEST_F(DatabaseFile, NoAtTheQuestionChangesNothing)
{
    const QString other = makeRegister(folder, QStringLiteral("inna.gdb"), 2, QStringLiteral("N"));
    const QStringList before = shownZO();
    const unsigned handle = *DM->Connection().handle();
    const QStringList filesBefore = filesIn(folder);
    // No at the question gives one box only; the list, the connection and the folder stay as they
    // were.
    importFrom(other, ui::No);
    EXPECT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(shownZO(), before);
    EXPECT_EQ(*DM->Connection().handle(), handle);
    EXPECT_EQ(filesIn(folder), filesBefore);
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(DatabaseFile, ImportThatCannotWriteTheSafetyCopyReopensTheOldRegister)
{
    const QString other = makeRegister(folder, QStringLiteral("inna.gdb"), 2, QStringLiteral("N"));
    // The checked file's copy is written before the register is touched;
    // the disk fills up at the next copy, the safety copy.
    static int copies;
    copies = 0;
    fs::setCopyProgressHook([](qint64) {
        if (++copies > 1)
            throw fs::Error(QStringLiteral("Brak miejsca na dysku"));
    });
    importFrom(other);
    fs::setCopyProgressHook(nullptr);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza nie została poprawnie zaimportowana"));
    EXPECT_TRUE(DM->Connection().connected());
    // The old register's three cases, open again.
    EXPECT_EQ(shownZO(), (QStringList{QStringLiteral("1/06"), QStringLiteral("2/06"), QStringLiteral("3/06")}));
    // Neither the checked file's copy nor the safety copy is left behind.
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("inna.gdb"), QStringLiteral("test.gdb")}));
}

TEST_F(DatabaseFile, ImportWhoseFileFailsToOpenAfterTheReplacementRollsBackToTheSafetyCopy)
{
    const QString other = makeRegister(folder, QStringLiteral("inna.gdb"), 2, QStringLiteral("N"));
    // The new file is in place and open; loading it fails.
    TMain::SetImportStepHook([](const char *step) {
        if (QByteArray(step) == "reopened")
            throw sql::Error(QStringLiteral("odczyt listy nie powiódł się"));
    });
    importFrom(other);
    TMain::SetImportStepHook(nullptr);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza nie została poprawnie zaimportowana"));
    EXPECT_EQ(Messages::last().parent, main.get());
    EXPECT_TRUE(DM->Connection().connected());
    EXPECT_EQ(shownZO(), (QStringList{QStringLiteral("1/06"), QStringLiteral("2/06"), QStringLiteral("3/06")}));
    // Three cases: the old database file is back, restored from the safety copy.
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 3);
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("inna.gdb"), QStringLiteral("test.gdb")}));
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(DatabaseFile, ImportStoppedByAnUnexpectedErrorGoesOnWithTheRegisterInPlace)
{
    const QString other = makeRegister(folder, QStringLiteral("inna.gdb"), 2, QStringLiteral("N"));
    TMain::SetImportStepHook([](const char *step) {
        // An exception that is neither an sql::Error nor an fs::Error must still end the import
        // with the register restored.
        if (QByteArray(step) == "replaced")
            throw std::runtime_error("przerwane");
    });
    importFrom(other);
    TMain::SetImportStepHook(nullptr);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza nie została poprawnie zaimportowana"));
    // The register from before is back, and nothing else is left.
    EXPECT_TRUE(DM->Connection().connected());
    EXPECT_EQ(shownZO(), (QStringList{QStringLiteral("1/06"), QStringLiteral("2/06"), QStringLiteral("3/06")}));
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("inna.gdb"), QStringLiteral("test.gdb")}));
    EXPECT_FALSE(ui::isBusyCursor());
}

// ---------------------------------------------------------------- the search and filter windows

// ADM cases 1/06 and 3/06 (with a region), other cases 2/06; the new file
// has ADM case N1 and other cases N2, N3.
class ImportWithWindows : public DatabaseFile {
protected:
    void SetUp() override
    {
        DatabaseFile::SetUp();
        // Region 4 puts cases 1 and 3 in the ADM view; in the new file only N1 gets a region.
        exec(QStringLiteral("UPDATE Sprawy SET Rejon = 4 WHERE Lp IN (1, 3)"));
        other = makeRegister(folder, QStringLiteral("inna.gdb"), 3, QStringLiteral("N"));
        runIn(other, {QStringLiteral("UPDATE Sprawy SET Rejon = 7 WHERE Lp = 1")});
        // ADM is the view in force before any filter, so it is the view shown again after an
        // import.
        main->ActionWyswietlanieADMExecute();
        ASSERT_EQ(shownZO(), (QStringList{QStringLiteral("1/06"), QStringLiteral("3/06")}));
    }
    // A filter on case number 3 applied through its window, then the search window opened.
    void filterAndSearch()
    {
        main->ActionFiltrujExecute();
        ASSERT_NE(SprawyFiltruj, nullptr);
        // ZO "3" matches only 3/06 among the ADM cases.
        control<QLineEdit>(*SprawyFiltruj, u"eZO")->setText(QStringLiteral("3"));
        SprawyFiltruj->okButtonClick();
        // Lets queued events run so the filter window finishes before the list is checked.
        testsupport::pump();
        ASSERT_TRUE(main->List().FilterActive());
        ASSERT_EQ(shownZO(), QStringList{QStringLiteral("3/06")});
        main->ActionWyszukajExecute();
        ASSERT_NE(SprawyWyszukaj, nullptr);
    }
    QString other;
};

TEST_F(ImportWithWindows, ImportEndsTheFilterAndClosesTheSearchWindowAndCalendarThenShowsTheViewFromBefore)
{
    filterAndSearch();
    // The calendar window is a third window the import must close.
    main->ActionWokandaExecute();
    ASSERT_NE(Wokanda, nullptr);
    importFrom(other);
    // Lets deferred closes run before the window globals are checked.
    testsupport::pump();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
    // Each closed window's global reads nullptr.
    EXPECT_EQ(Wokanda, nullptr);
    EXPECT_EQ(SprawyWyszukaj, nullptr);
    EXPECT_EQ(SprawyFiltruj, nullptr);
    EXPECT_FALSE(main->List().FilterActive());
    EXPECT_FALSE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
    // The ADM view from before the filter is shown again, now over the new file: only N1.
    EXPECT_TRUE(control<QAction>(*main, u"miSprawyADM")->isChecked());
    EXPECT_EQ(main->StatusPanelText(1), QStringLiteral("Wyświetlanie: sprawy ADM"));
    EXPECT_EQ(shownZO(), QStringList{QStringLiteral("N1")});
}

TEST_F(ImportWithWindows, ImportClosesAnOpenFilterWindowAndRunsWroc)
{
    main->ActionFiltrujExecute();
    ASSERT_NE(SprawyFiltruj, nullptr);
    // The filter window is only open, with no filter applied; the import still closes it.
    importFrom(other);
    testsupport::pump();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
    EXPECT_EQ(SprawyFiltruj, nullptr);
    EXPECT_FALSE(main->List().FilterActive());
    EXPECT_TRUE(control<QAction>(*main, u"miSprawyADM")->isChecked());
    EXPECT_EQ(shownZO(), QStringList{QStringLiteral("N1")});
}

TEST_F(ImportWithWindows, NoAtTheQuestionOrARefusedFileKeepsTheFilterAndTheSearchWindow)
{
    filterAndSearch();
    const QString text = folder + QStringLiteral("/tekst.gdb");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("tekst");
    }
    // Both ways of not importing: No with a valid file, and Yes with a text file that is refused.
    for (const auto &[file, answer] : {std::pair{other, ui::No}, std::pair{text, ui::Yes}}) {
        SCOPED_TRACE(file.toStdString());
        const unsigned handle = *DM->Connection().handle();
        importFrom(file, answer);
        testsupport::pump();
        EXPECT_NE(SprawyWyszukaj, nullptr);
        EXPECT_TRUE(main->List().FilterActive());
        EXPECT_TRUE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
        EXPECT_EQ(main->StatusPanelText(1), QStringLiteral("Wyświetlanie: filtrowane"));
        EXPECT_EQ(shownZO(), QStringList{QStringLiteral("3/06")});
        // The connection was not replaced in either case.
        EXPECT_EQ(*DM->Connection().handle(), handle);
    }
}

// ---------------------------------------------------------------- a crash during import

// Run only as the child of the crash test below: imports the file named
// by the environment into the register named by it and dies at the step
// it names, as a power cut or a killed process would end it.
TEST(DISABLED_ImportCrashChild, Run)
{
    // The names come from the environment the parent test sets.
    const QString database = qEnvironmentVariable("WOKANDOR_CRASH_DATABASE");
    const QString file = qEnvironmentVariable("WOKANDOR_CRASH_FILE");
    // Static so the hook lambda can read it without a capture.
    static QByteArray step;
    step = qgetenv("WOKANDOR_CRASH_STEP");
    ASSERT_FALSE(database.isEmpty());
    // The child builds its own data module over the named database, as the program would at start.
    DM = new TDM(nullptr, database);
    ASSERT_TRUE(DM->Connection().connected());
    TMain main;
    Main = &main;
    main.LoadCaseList();
    TMain::SetImportStepHook([](const char *s) {
        if (step == s)
            ::kill(::getpid(), SIGKILL);
    });
    ui::queueFileAnswer(file);
    Messages::expect(ui::Yes);
    Messages::expect();
    main.ActionImportBazyExecute();
}

class ImportCrash : public testsupport::Test { };

TEST_F(ImportCrash, NextStartOpensAWholeRegisterTheOldOrTheNew)
{
    // A crash before "replaced" must leave the old register; from "replaced" on, the new one.
    const struct {
        const char *step;
        bool newRegister;
    } steps[] = {
        {"checked", false}, {"disconnected", false}, {"safety-copy", false}, {"replaced", true}, {"reopened", true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        QTemporaryDir dir;
        // 50 cases S1 to S50 in the register and 70 cases N1 to N70 in the file, so the count
        // alone tells which one survived.
        const QString database = makeRegister(dir.path(), QStringLiteral("WokandorDB.gdb"), 50, QStringLiteral("S"));
        const QString file = makeRegister(dir.path(), QStringLiteral("nowa.gdb"), 70, QStringLiteral("N"));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WOKANDOR_CRASH_DATABASE"), database);
        env.insert(QStringLiteral("WOKANDOR_CRASH_FILE"), file);
        env.insert(QStringLiteral("WOKANDOR_CRASH_STEP"), QString::fromLatin1(s.step));
        child.setProcessEnvironment(env);
        // The test binary runs itself with only the disabled child test selected.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=DISABLED_ImportCrashChild.Run")});
        ASSERT_TRUE(child.waitForFinished(60000));
        // CrashExit shows the child was killed at its step, not that it finished or failed an
        // assertion; its output is printed otherwise.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

        // The next start: the program's own data module opens the file.
        DM = new TDM(nullptr, database);
        EXPECT_TRUE(DM->Connection().connected());
        delete DM;
        DM = nullptr;
        const QStringList cases = readColumn(database, QStringLiteral("SELECT ZO FROM Sprawy ORDER BY Lp"));
        EXPECT_EQ(cases.size(), s.newRegister ? 70 : 50);
        EXPECT_EQ(cases.value(0), s.newRegister ? QStringLiteral("N1") : QStringLiteral("S1"));
        QString output;
        // The surviving file must pass full validation, not merely open.
        EXPECT_TRUE(testsupport::validatesFully(database, &output)) << output.toStdString();

        // The next import that succeeds leaves nothing behind.
        DM = new TDM(nullptr, database);
        {
            TMain main;
            Main = &main;
            // A further import after the crash must clear whatever the crash left.
            const QString another = makeRegister(dir.path(), QStringLiteral("jeszcze.gdb"), 3, QStringLiteral("J"));
            ui::queueFileAnswer(another);
            Messages::expect(ui::Yes);
            Messages::expect();
            main.ActionImportBazyExecute();
            EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
            Main = nullptr;
        }
        delete DM;
        DM = nullptr;
        // Only the three databases remain: no safety copy or temporary file from the crash or from
        // the later import.
        EXPECT_EQ(
            filesIn(dir.path()),
            (QStringList{QStringLiteral("WokandorDB.gdb"), QStringLiteral("jeszcze.gdb"), QStringLiteral("nowa.gdb")}));
    }
}

} // namespace
