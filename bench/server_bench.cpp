// The register over a Firebird server on this machine (office mode): a
// server of the benchmark's own (the tests' fixture), holding a copy of the
// 100,000-case demo database.
//
// server_load_case_list_100k: the register's whole load (statement, rows,
// grid, re-selection) over the server, beside isql-fb running the register's
// statement over the same server in the same run. Both sides are measured
// alike: warm against warm (each side has run once before, so the server's
// page cache holds the pages), in rounds that alternate between them, each
// figure the median of its runs. isql-fb's start-up and attach (measured
// with a trivial statement in each round) are taken off its figure, as our
// side measures a connection that is already open.
//
// server_new_case: "OK" of the new-case window, with the record of changes
// written by the register's triggers, for a case of 13 rows (the
// case, 2 plaintiffs, 1 defendant, 3 hearing dates, 2 file-history entries,
// 2 costs, 1 fee, the rulings-and-notes row): the checks of the fields, the
// number's uniqueness query, the check of the parties against the other
// side of every case of the register (which reads every party of the other
// side), then the save. server_new_case_conflict_check_ms is that check
// alone, server_new_case_save_ms the save alone: the lookups' transaction
// committed, the inserts with their keys in a transaction of their own, the
// commit. The register's database writes every page through to the disk,
// so the commit waits for each page it changed to reach the disk: the save
// depends on the disk as much as on the program. These figures show how
// much: server_sync_page_write_ms, one 8 KiB write through to the disk in
// the server's folder (in rounds between the timed saves); server_new_case_page_writes and
// server_new_case_transactions, the pages the server wrote and the
// transactions it started for one save (from its monitoring tables, in
// saves of their own after the timed ones, so that reading those tables
// costs the timed saves nothing); server_transaction_ms, an empty
// transaction of the person (the check of inactive logins reads the
// server's users at its start), beside server_transaction_unchecked_ms, the
// same of the server's administrator, whom the check skips;
// server_new_case_disk_floor_ms, the save's pages
// times the page write, below which no change of the program's own takes
// the save; and server_new_case_save_async_ms, the same save with the
// database's forced writes switched off (not how a register is run; it
// leaves the program's and the server's own part).
//
// The register on that server is made as an office makes it: the program's
// own preparing command (--przygotuj-baze-biura) brings the copy up to date
// (the word index, the record of changes, the roles and their grants, the
// check of inactive logins) and makes its first administrator, who adds a
// person with the role WOKANDOR_PRACA through the people's management. The
// desk and isql-fb work as that person, in that role: every figure is what a
// person at a desk gets (each of their transactions runs the check of
// inactive logins; the server's administrator, whom it skips, measures only
// the server's counters and switches the forced writes off).
//
// Prints "name: value" lines (milliseconds, and the ratio).

#include "app/Officeregister.h"
#include "store/Datamodule.h"
#include "store/Newcasesession.h"
#include "store/Officepeople.h"
#include "widgets/Reconnect.h"
#include "cases/Changehistory.h"
#include "cases/Conflict.h"
#include "newcase/Frmnowa.h"
#include "register/Frmmain.h"

#include "platform/fs/files.h"
#include "platform/ui/messages.h"
#include "platform/ui/serverwait.h"

#include "support/firebirdserver.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryFile>

#include <optional>

#include "benchmain.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The person at the desk: a login with the role WOKANDOR_PRACA.
const QString kPerson = QStringLiteral("praca.bench");
const QString kPersonPassword = QStringLiteral("Haslo osoby 1");

// One run of isql-fb over the server with a script, as the person in their
// role; its wall time in ms.
double isqlMs(const QString &database, const QString &script)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1250"), QStringLiteral("-user"),
             // isql-fb sends a login with a dot as typed: the server's name.
             store::ServerUserName(kPerson), QStringLiteral("-password"), kPersonPassword, QStringLiteral("-role"),
             store::kRoleWork, QStringLiteral("-i"), script, database});
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // A refused login or statement would time nothing of the statement.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "server_bench: isql-fb failed on %s\n", qPrintable(script));
        std::exit(1);
    }
    return ms;
}

QString scriptFile(QTemporaryFile &f, const QByteArray &text)
{
    f.open();
    f.write(text);
    f.flush();
    return f.fileName();
}

// The register on the benchmark's server: its database name, the person's
// desk, and the server's administrator's connection parameters.
struct Office {
    QString database;
    store::DatabaseChoice desk;
    QStringList sysdba;
};

// The register opened at the person's desk; ends the benchmark when it does
// not open.
void openDesk(const Office &office, const testsupport::FirebirdServer &server)
{
    DM = new TDM(nullptr, office.desk);
    if (!DM->Connection().connected()) {
        std::fprintf(stderr, "server_bench: the register did not open %s as %s\n%s\n%s\n", qPrintable(office.database),
                     qPrintable(kPerson), qPrintable(DM->OpenCheck().reason), qPrintable(server.log()));
        std::exit(1);
    }
    if (DM->Access().rights != store::Rights::Work || DM->Access().owner) {
        std::fprintf(stderr, "server_bench: the desk works as %s, not as a person with %s\n",
                     qPrintable(DM->Access().text()), qPrintable(store::kRoleWork));
        std::exit(1);
    }
}

void loadCaseList(testsupport::FirebirdServer &server, const Office &office)
{
    const QString &database = office.database;
    QTemporaryFile registerSql, trivialSql;
    // The register's statement as its load sends it.
    const QString full = scriptFile(registerSql,
                                    "Select Lp, ZO, ZOLp, Rejon,\n"
                                    "Powod, Pozwany, Adres, Miejscowosc,\n"
                                    "Rodzaj_Sprawy, Wartosc_sprawy, Sygnatura1,\n"
                                    "Sygnatura2, Sygnatura3,\n"
                                    "PowodFirma, PozwanyFirma, Data_komornika\n"
                                    "from Sprawy\n\norder by ZOLp;\n");
    const QString trivial = scriptFile(trivialSql, "select 1 from rdb$database;\n");

    auto main = std::make_unique<TMain>();
    Main = main.get();
    openDesk(office, server);
    main->SetReloadOnActivate(false);
    main->show();
    QApplication::processEvents();
    main->LoadCaseList();
    sql::Query *q = DM->CaseList();
    q->moveTo(q->recordCount() / 2);
    const QString middle = main->CurrentRowLp();
    const int rows = q->recordCount();
    isqlMs(database, full); // warm, as our side is after its first load

    std::vector<double> ours, isql;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 2; ++i) {
            const double f = isqlMs(database, full);
            isql.push_back(f - isqlMs(database, trivial));
        }
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer t;
            t.start();
            main->List().SetRebuildSql(true);
            main->List().SetCurrentLp(middle);
            main->LoadCaseList();
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    if (main->CurrentRowLp() != middle || DM->CaseList()->recordCount() != rows)
        std::fprintf(stderr, "server_bench: the load did not come back to the same list\n");
    const double o = median(ours), s = std::max(median(isql), 1.0);
    std::printf("server_isql_fetch_100k_ms: %.1f\n", s);
    std::printf("server_load_case_list_100k_ms: %.1f\n", o);
    std::printf("server_load_case_list_100k_vs_isql_ratio: %.2f\n", o / s);
    std::fflush(stdout);

    // The server killed and started again while the desk is idle; the
    // desk's next call finds the connection lost (not timed); then the
    // time from "Tak" (what the answer runs) to the register shown again,
    // its current case kept. The restarted server's own cache is cold; the
    // file is in the system's memory, as for the loads above.
    std::vector<double> back;
    for (int round = 0; round < 3; ++round) {
        server.killNow();
        server.restart();
        try {
            DM->Connection().ping();
        } catch (const sql::ConnectionLost &) {
        }
        main->List().SetCurrentLp(middle);
        QElapsedTimer t;
        t.start();
        const bool ok = reconnect::Reconnect();
        QApplication::processEvents();
        back.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!ok || main->CurrentRowLp() != middle || DM->CaseList()->recordCount() != rows)
            std::fprintf(stderr, "server_bench: the reconnection did not bring the same list back\n");
    }
    const double r = median(back);
    std::printf("server_reconnect_ms: %.1f\n", r);
    std::printf("server_reconnect_vs_load_ratio: %.2f\n", r / o);
    std::fflush(stdout);
    main.reset();
    delete DM;
    DM = nullptr;
}

// 8 KiB writes that reach the disk before they return, as the engine writes
// a page of a database with forced writes: a file of 8 pages in the
// server's folder, made once, is overwritten a few pages at a time in
// rounds between the saves, so that the figure sees the disk as the saves
// see it (its speed changes from moment to moment on a shared machine).
class SyncPageWrites {
public:
    explicit SyncPageWrites(const QString &folder)
        : path_(QFile::encodeName(folder + QStringLiteral("/sync-test"))), page_(8192, 'x')
    {
        const int fd = ::open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        bool written = true;
        for (int i = 0; i < 8; ++i)
            written = written && ::pwrite(fd, page_.data(), page_.size(), off_t(i) * 8192) == ssize_t(page_.size());
        ok_ = written && ::fsync(fd) == 0;
        ::close(fd);
    }
    ~SyncPageWrites() { ::unlink(path_.constData()); }
    SyncPageWrites(const SyncPageWrites &) = delete;
    SyncPageWrites &operator=(const SyncPageWrites &) = delete;

    void round(int pages)
    {
        const int fd = ok_ ? ::open(path_.constData(), O_WRONLY | O_DSYNC | O_CLOEXEC) : -1;
        if (fd < 0)
            return;
        for (int i = 0; i < pages; ++i) {
            QElapsedTimer t;
            t.start();
            if (::pwrite(fd, page_.data(), page_.size(), off_t(next_++ % 8) * 8192) != ssize_t(page_.size()))
                break;
            times_.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        ::close(fd);
    }
    // The median of every write so far; 0 when none could be made.
    double ms() const { return times_.empty() ? 0 : median(times_); }

private:
    QByteArray path_;
    std::vector<char> page_;
    bool ok_ = false;
    int next_ = 0;
    std::vector<double> times_;
};

// The server's count of the pages it has written to the database and the
// number its next transaction will get, read on a connection of their own.
struct ServerCounters {
    double pageWrites = 0;
    double nextTransaction = 0;
};

ServerCounters readCounters(sql::Connection &monitor)
{
    sql::Transaction t(&monitor);
    t.setParams(TDM::TransactionParams());
    sql::Query q(&monitor, &t);
    q.setSql({QStringLiteral("select i.MON$PAGE_WRITES, d.MON$NEXT_TRANSACTION from MON$DATABASE d"),
              QStringLiteral("join MON$IO_STATS i on i.MON$STAT_ID = d.MON$STAT_ID")});
    q.open();
    const ServerCounters c{q.text(0, 0).toDouble(), q.text(0, 1).toDouble()};
    q.close();
    t.commit();
    return c;
}

// The parties of the benchmark's case. The demo register holds such names
// on both sides, so the check of the parties against the other side of every
// case finds some, and the window asks whether to save all the same.
const QVector<PartyEntry> &benchPowody()
{
    static const QVector<PartyEntry> parties = {{QString(), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
                                                {QString(), QStringLiteral("Kowalska"), QStringLiteral("Anna")}};
    return parties;
}

const QVector<PartyEntry> &benchPozwani()
{
    static const QVector<PartyEntry> parties = {
        {QStringLiteral("Spółdzielnia Mieszkaniowa „Zorza”"), QString(), QString()}};
    return parties;
}

// What a save's time covers: the whole "OK" (the checks of the fields, of
// the number's uniqueness and of the parties against the other side of every
// case, then the save), or the save alone (the checks run before it, untimed).
enum class Timed { Ok, Save };

// One "OK" of the new-case window for a case of 13 rows under a new number;
// its time in ms.
double saveNewCase(Timed timed = Timed::Ok)
{
    static int serial = 90000;
    TNowa n;
    n.ChangeRows([&](TNowa::Collected &collected) { collected.PowodEntries = benchPowody(); });
    n.findChild<QLineEdit *>(QStringLiteral("ePowod"))->setText(QStringLiteral("Kowalski Jan, Kowalska Anna"));
    n.ChangeRows([&](TNowa::Collected &collected) { collected.PozwanyEntries = benchPozwani(); });
    n.ChangeRows([&](TNowa::Collected &collected) { collected.PozwanyFirma = true; });
    n.findChild<QLineEdit *>(QStringLiteral("ePozwany"))->setText(QStringLiteral("Spółdzielnia Mieszkaniowa „Zorza”"));
    n.findChild<QLineEdit *>(QStringLiteral("eZO"))->setText(QStringLiteral("%1/26").arg(serial++));
    n.findChild<QLineEdit *>(QStringLiteral("eAdres"))->setText(QStringLiteral("ul. Długa 12 m. 4"));
    n.findChild<QLineEdit *>(QStringLiteral("eWartosc"))->setText(QStringLiteral("12500"));
    n.findChild<QComboBox *>(QStringLiteral("cbRodzaj"))->setEditText(QStringLiteral("Eksmisja"));
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.TerminyEntries = {{QStringLiteral("2026-03-02"), QStringLiteral("sala 12")},
                                    {QStringLiteral("2026-04-13"), QStringLiteral("sala 7")},
                                    {QStringLiteral("2026-05-25"), QStringLiteral("ogłoszenie wyroku")}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.HistoriaEntries = {{QStringLiteral("2026-01-15"), QStringLiteral("pozew złożony")},
                                     {QStringLiteral("2026-02-01"), QStringLiteral("odpis doręczony")}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.KosztyEntries = {
            {QStringLiteral("2026-01-15"), QStringLiteral("625.00"), QStringLiteral("wpis")},
            {QStringLiteral("2026-01-20"), QStringLiteral("17.00"), QStringLiteral("pełnomocnictwo")}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.WynagrodzenieEntries = {
            {QStringLiteral("2026-01-10"), QStringLiteral("3600.00"), QStringLiteral("zaliczka")}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.NotatkiDoc = QByteArrayLiteral("{\\rtf1\\ansi Klient prosi o kontakt telefoniczny.\\par}");
    });
    n.ChangeRows([&](TNowa::Collected &collected) { collected.NotatkiConfirmed = true; });
    QElapsedTimer t;
    if (timed == Timed::Ok) {
        t.start();
        n.okButtonClick();
    } else if (n.ValidateNewCase()) {
        t.start();
        n.SaveInTransaction();
    }
    const double ms = t.isValid() ? double(t.nsecsElapsed()) / 1e6 : 0;
    if (n.result() != QDialog::Accepted) {
        std::fprintf(stderr, "server_bench: the case was not saved\n");
        std::exit(1);
    }
    return ms;
}

// The median times of the whole "OK" and of the save alone, under the names
// given (an empty name: not measured); with sync (the run with forced
// writes), also the page write, measured in rounds between the saves, what
// one save makes the server write and start, and the parties' check alone.
void newCase(const Office &office, const testsupport::FirebirdServer &server, const char *okFigure,
             const char *saveFigure, SyncPageWrites *sync = nullptr)
{
    // The preparation made the parties' word index and the record of
    // changes, which every save writes.
    openDesk(office, server);
    saveNewCase(Timed::Save); // the first save prepares the statements on a cold connection
    auto figure = [sync](const char *name, Timed timed, int runs) {
        if (!*name)
            return;
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            if (sync)
                sync->round(3);
            times.push_back(saveNewCase(timed));
        }
        std::printf("%s: %.1f\n", name, median(times));
        std::fflush(stdout);
    };
    figure(okFigure, Timed::Ok, 30);
    figure(saveFigure, Timed::Save, 30);
    if (sync) {
        sql::Connection monitor;
        monitor.setDatabaseName(office.database);
        monitor.setParams(office.sysdba);
        monitor.open();
        // What two reads of the counters with nothing between them add
        // (their own transactions) is taken off each save's difference.
        std::vector<double> ownPages, ownTransactions, pages, transactions;
        for (int i = 0; i < 5; ++i) {
            const ServerCounters a = readCounters(monitor), b = readCounters(monitor);
            ownPages.push_back(b.pageWrites - a.pageWrites);
            ownTransactions.push_back(b.nextTransaction - a.nextTransaction);
        }
        for (int i = 0; i < 5; ++i) {
            sync->round(3);
            const ServerCounters a = readCounters(monitor);
            saveNewCase(Timed::Save); // the checks write nothing
            const ServerCounters b = readCounters(monitor);
            pages.push_back(b.pageWrites - a.pageWrites);
            transactions.push_back(b.nextTransaction - a.nextTransaction);
        }
        // An empty transaction (its start and commit) of the person, whose
        // every transaction the register's check of inactive logins reads
        // the server's users for, and of the server's administrator, whom
        // the check skips: in alternating rounds.
        std::vector<double> personTransactions, uncheckedTransactions;
        for (int i = 0; i < 30; ++i)
            for (sql::Connection *c : {&DM->Connection(), &monitor}) {
                sql::Transaction empty(c);
                empty.setParams(TDM::TransactionParams());
                QElapsedTimer t;
                t.start();
                empty.start();
                empty.commit();
                (c == &monitor ? uncheckedTransactions : personTransactions).push_back(double(t.nsecsElapsed()) / 1e6);
            }
        monitor.close();
        // The check of the parties alone, as "OK" runs it.
        std::vector<double> checks;
        {
            const store::NewCaseSession session;
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                cases::FindSideConflicts(session, benchPowody(), benchPozwani());
                checks.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            if (sql::Transaction *t = session.tDodajSprawe(); t->active())
                t->commit();
        }
        std::printf("server_new_case_conflict_check_ms: %.1f\n", median(checks));
        const double p = median(pages) - median(ownPages);
        std::printf("server_new_case_page_writes: %.0f\n", p);
        std::printf("server_new_case_transactions: %.0f\n", median(transactions) - median(ownTransactions));
        std::printf("server_transaction_ms: %.2f\n", median(personTransactions));
        std::printf("server_transaction_unchecked_ms: %.2f\n", median(uncheckedTransactions));
        if (sync->ms() > 0) {
            std::printf("server_sync_page_write_ms: %.2f\n", sync->ms());
            std::printf("server_new_case_disk_floor_ms: %.1f\n", p * sync->ms());
        }
        std::fflush(stdout);
    }
    delete DM;
    DM = nullptr;
}

// Answers the preparing command's questions in order; what it says goes to
// stderr.
class ScriptedTerminal : public app::Terminal {
public:
    explicit ScriptedTerminal(QStringList answers) : answers_(std::move(answers)) { }
    std::optional<QString> ask(const QString &, bool) override
    {
        if (answers_.isEmpty())
            return std::nullopt;
        return answers_.takeFirst();
    }
    void say(const QString &line) override { std::fprintf(stderr, "%s\n", qPrintable(line)); }
    void complain(const QString &line) override { std::fprintf(stderr, "server_bench: %s\n", qPrintable(line)); }

private:
    QStringList answers_;
};

// The copy on the server made the office's register as the README's steps
// make it: the preparing command with the server's administrator, then the
// first administrator adds the person.
Office prepareOffice(testsupport::FirebirdServer &server, const QString &file)
{
    const QString database = server.databaseName(file);
    const QString admin = QStringLiteral("kier.bench"), adminPassword = QStringLiteral("Haslo kierownika 1");
    ScriptedTerminal terminal({QString(), server.sysdbaPassword(), admin, adminPassword, adminPassword});
    if (app::PrepareOfficeRegister(database, terminal) != app::kPrepared)
        std::exit(1);
    try {
        store::Administration administration;
        store::OpenAdministration(administration, database, admin, adminPassword);
        store::OfficePeople(administration)
            .Add({kPerson, QStringLiteral("Anna"), QStringLiteral("Nowak"), kPersonPassword, kPersonPassword,
                  store::Rights::Work});
        administration.close();
    } catch (const store::PeopleRefusal &e) {
        std::fprintf(stderr, "server_bench: the person was not added: %s\n", qPrintable(e.text()));
        std::exit(1);
    } catch (const sql::Error &e) {
        std::fprintf(stderr, "server_bench: the person was not added: %s\n", qPrintable(e.message()));
        std::exit(1);
    }
    store::DatabaseChoice desk;
    desk.onServer = true;
    desk.host = QStringLiteral("127.0.0.1");
    desk.port = server.port();
    desk.file = server.databasePath(file);
    desk.user = kPerson;
    desk.password = kPersonPassword;
    return {database, desk, server.sysdbaParams()};
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    QApplication app(argc, argv);
    // Boxes would wait for a click: a question (whether to save a case
    // whose parties stand on the other side of cases of the register) is
    // answered "Tak", any other box is told on stderr and closed.
    ui::setMessageHandler([](const ui::Message &m) {
        if (m.buttons & ui::Yes)
            return ui::Yes;
        std::fprintf(stderr, "server_bench: message \"%s\"\n", qPrintable(m.text));
        return ui::Ok;
    });
    // As the program waits for a server: the calls of the window's thread
    // that may wait run on the data layer's helper thread.
    ui::installServerWait();
    testsupport::FirebirdServer server;
    const QString file = QStringLiteral("WokandorDB-100k.gdb");
    fs::copyFile(bench::DemoDatabase(), server.databasePath(file), false);
    const Office office = prepareOffice(server, file);
    loadCaseList(server, office);
    {
        SyncPageWrites sync(server.databaseFolder());
        newCase(office, server, "server_new_case_ms", "server_new_case_save_ms", &sync);
    }
    {
        sql::Connection c;
        c.setDatabaseName(office.database);
        c.setParams(office.sysdba + QStringList{QStringLiteral("force_write=0")});
        c.open();
        c.close();
    }
    newCase(office, server, "", "server_new_case_save_async_ms");
    return 0;
}
