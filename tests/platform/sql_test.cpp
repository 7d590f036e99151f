/*
 * Exercises the sql layer against the test database that DbTest sets up: binding values by name
 * and by place, the fixed text forms of dates, amounts and whole numbers, generators, what one
 * transaction sees of another's work, write conflicts, blobs, Windows-1250 text, navigation and
 * searches in a fetched buffer, errors and their kinds, and how ending a transaction or the
 * connection ends its queries. DM supplies the connection, the register transaction, the shared
 * CaseList query and new transactions, and store::NewCaseSession supplies a second query and
 * transaction pair. Tests that give a shared query new text first close it through DM->CloseQuery,
 * and they end each transaction they write in with a commit or rollback before reading the rows
 * back.
 */
#include "store/Datamodule.h"
#include "platform/sql/sql.h"

#include "store/Newcasesession.h"
#include "support/dbfixture.h"

#include <QFile>
#include <QLocale>

#include <clocale>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using testsupport::DbTest;

namespace {

// Fixture that adds a short name for the register query and a helper that stores one Koszty row
// and reads one column of it back; lp_ numbers the helper's rows within one test.
class Sql : public DbTest {
protected:
    // Every call returns the reference registerQuery gives, and the tests rely on each call
    // reaching the same query, so text and bound values set through one call are still there at
    // the next.
    sql::Query &q() { return registerQuery(); }

    // Inserts one row into Koszty with the given text for one column and
    // reads the column back, as text and NULL flag.
    std::pair<QString, bool> roundTrip(const QString &column, const std::optional<QString> &text)
    {
        // Closed first so the query takes new text even when the previous read left it open.
        DM->CloseQuery(&q());
        q().setSql({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota, Data, Notka)"),
                    QStringLiteral("VALUES (:Lp, 1, :Kwota, :Data, :Notka)")});
        // Pre-increment gives keys 1, 2, 3 across calls, so rows of one test never share an Lp,
        // and the same text is reused in the select below.
        const QString lp = QString::number(++lp_);
        q().setParam(QStringLiteral("Lp"), lp);
        // With nullopt the column's marker is never bound at all; BindingTable expects such a
        // column to read back as NULL, unlike an empty text for Notka.
        if (text)
            q().setParam(column, *text);
        q().execute();
        // Commits the insert before the read, so the value read back comes from a stored row and
        // not from the insert's own pending change.
        DM->RegisterTransaction()->commit();
        DM->CloseQuery(&q());
        // The column name is pasted into the text, so it must be a real Koszty column; the key is
        // compared as a number.
        q().setSql({QStringLiteral("select ") + column + QStringLiteral(" from Koszty where Lp = ") + lp});
        q().open();
        // Text and NULL flag are both taken while the query is open; after the close below neither
        // could be read.
        std::pair<QString, bool> r{q().fieldText(column), q().isNull(column)};
        DM->CloseQuery(&q());
        return r;
    }
    int lp_ = 0;
};

// Texts bound to parameters and what the database keeps of them.
TEST_F(Sql, BindingTable)
{
    // One binding: which column, the text bound to it, and the text and NULL flag the read-back
    // must give.
    struct Case {
        const char *column;
        std::optional<QString> bound; // nullopt: not bound at all
        QString readBack;
        bool null;
    };
    // Amounts come back without trailing zeros, so "1500.00" reads "1500" and "12.50" reads
    // "12.5"; an empty text stores NULL in Data and Kwota but an empty, non-NULL string in Notka.
    const Case cases[] = {
        {"Data", QStringLiteral("2006-11-27"), QStringLiteral("2006-11-27"), false},
        {"Data", QStringLiteral(""), QString(), true},
        {"Data", std::nullopt, QString(), true},
        {"Kwota", QStringLiteral("1500"), QStringLiteral("1500"), false},
        {"Kwota", QStringLiteral("1500.00"), QStringLiteral("1500"), false},
        {"Kwota", QStringLiteral("12.50"), QStringLiteral("12.5"), false},
        {"Kwota", QStringLiteral("-250.00"), QStringLiteral("-250"), false},
        {"Kwota", QStringLiteral("0.05"), QStringLiteral("0.05"), false},
        {"Kwota", QStringLiteral("999999999.99"), QStringLiteral("999999999.99"), false},
        {"Kwota", QStringLiteral(""), QString(), true},
        {"Kwota", std::nullopt, QString(), true},
        {"Notka", QStringLiteral(""), QString(), false},
        {"Notka", QStringLiteral("zażółć gęślą jaźń"), QStringLiteral("zażółć gęślą jaźń"), false},
        {"Notka", std::nullopt, QString(), true},
    };
    for (const Case &c : cases) {
        // The trace names the column and the bound text, or "(unbound)" for a marker left without
        // a value.
        SCOPED_TRACE(std::string(c.column) + " <- " + (c.bound ? c.bound->toStdString() : "(unbound)"));
        // roundTrip returns the pair in the order text, NULL flag.
        const auto [text, null] = roundTrip(QString::fromLatin1(c.column), c.bound);
        EXPECT_EQ(text, c.readBack);
        EXPECT_EQ(null, c.null);
    }
}

// The same texts whatever the process locale says about dates and decimals.
// A statement prepared once and executed per row, with values of every kind
// bound anew each time (as the save of a new case does).
TEST_F(Sql, PreparedOnceExecutedManyTimes)
{
    // The session owns the query and transaction used for saving a new case; the query is reached
    // through a pointer, so a const session still lets the test write through it.
    const store::NewCaseSession session;
    // The same query is used for the whole loop below and never closed between executions.
    sql::Query &w = *session.qDodajSprawe();
    w.setSql({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota, Data, Notka)"),
              QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Kwota, :Data, :Notka)")});
    // Bound once, before the loop: the final check that all four rows carry 9 shows a value stays
    // bound across later executions.
    w.setParam(QStringLiteral("Lp_Sprawy"), QStringLiteral("9"));
    // Kwota and Data alternate between a value and an empty text, so each marker switches between
    // a value and NULL from row to row, e.g. row 1 stores 10 and a NULL date, row 2 a NULL amount
    // and 2007-01-31.
    const QStringList kwoty = {QStringLiteral("10.00"), QString(), QStringLiteral("-3.50"), QString()};
    const QStringList daty = {QString(), QStringLiteral("2007-01-31"), QString(), QStringLiteral("2008-02-29")};
    for (int i = 0; i < kwoty.size(); ++i) {
        w.setParam(QStringLiteral("Lp"), QString::number(i + 1));
        w.setParam(QStringLiteral("Kwota"), kwoty[i]);
        w.setParam(QStringLiteral("Data"), daty[i]);
        w.setParam(QStringLiteral("Notka"), QStringLiteral("wpis %1").arg(i));
        // prepare runs on every pass after the new values are set, and execute follows it each
        // time.
        w.prepare();
        w.execute();
        // Each execution inserts exactly one row.
        EXPECT_EQ(w.rowsAffected(), 1);
    }
    // The rows were written in the session's transaction, so that is the one committed, not the
    // register transaction.
    session.tDodajSprawe()->commit();
    // The expected list shows column() reading NULL as "<NULL>"; "-3.50" comes back as "-3.5".
    EXPECT_EQ(column(QStringLiteral("select Kwota from Koszty order by Lp")),
              (QStringList{QStringLiteral("10"), QStringLiteral("<NULL>"), QStringLiteral("-3.5"),
                           QStringLiteral("<NULL>")}));
    EXPECT_EQ(column(QStringLiteral("select Data from Koszty order by Lp")),
              (QStringList{QStringLiteral("<NULL>"), QStringLiteral("2007-01-31"), QStringLiteral("<NULL>"),
                           QStringLiteral("2008-02-29")}));
    // Counts how many of the stored Lp_Sprawy values read "9": all four.
    EXPECT_EQ(column(QStringLiteral("select Lp_Sprawy from Koszty")).count(QStringLiteral("9")), 4);
}

// The process locale is switched to ones that write decimals and dates differently, and the values
// must still round-trip in the fixed forms.
TEST_F(Sql, FormatsDoNotFollowTheLocale)
{
    // Kept so the Qt default locale can be put back at the end.
    const QLocale saved;
    // The German locale writes a comma for the decimal point, so a layer that followed it would
    // turn "12.5" into something else.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Asking with nullptr only queries the C locale; the returned pointer can be overwritten by
    // the next setlocale call, which is why it is copied into a string first.
    const char *cSaved = std::setlocale(LC_ALL, nullptr);
    const std::string cLocale = cSaved ? cSaved : "C";
    std::setlocale(LC_ALL, "pl_PL.UTF-8");
    // EXPECT_EQ does not leave the test on failure, so the locale restore below still runs.
    EXPECT_EQ(roundTrip(QStringLiteral("Kwota"), QStringLiteral("12.5")).first, QStringLiteral("12.5"));
    EXPECT_EQ(roundTrip(QStringLiteral("Data"), QStringLiteral("2006-12-24")).first, QStringLiteral("2006-12-24"));
    // Restores the C locale and then the Qt default, so later tests run under the locale they
    // started with.
    std::setlocale(LC_ALL, cLocale.c_str());
    QLocale::setDefault(saved);
}

TEST_F(Sql, KeysAreConsecutiveAndRolledBackKeysAreLost)
{
    const store::NewCaseSession session;
    // Draws the next value of the named generator with GEN_ID(name, 1); the name is pasted
    // unquoted, so the server reads it in upper case.
    auto next = [&](const QString &gen) {
        // The shared query is closed each time so it can take the new text and open again.
        DM->CloseQuery(session.qPobierzLp());
        session.qPobierzLp()->setSql(
            {QStringLiteral("SELECT GEN_ID(") + gen + QStringLiteral(", 1) AS MyVar FROM RDB$DATABASE")});
        session.qPobierzLp()->open();
        // The alias is read back as the generator's value converted to a 64-bit number.
        return session.qPobierzLp()->fieldText(QStringLiteral("MyVar")).toLongLong();
    };
    const long long a = next(QStringLiteral("G_SPRAWY"));
    const long long b = next(QStringLiteral("G_SPRAWY"));
    // No other draw comes between a and b, so the second is exactly one more.
    EXPECT_EQ(b, a + 1);
    // A key drawn in a transaction that is rolled back is not given back.
    session.tDodajSprawe()->rollback();
    // The rollback just before did not give b back: the next draw continues from b + 1.
    EXPECT_EQ(next(QStringLiteral("G_SPRAWY")), b + 1);
    // Generator names are not case-sensitive: one sequence.
    const long long t1 = next(QStringLiteral("G_TERMINY"));
    // G_Terminy and G_TERMINY name the same sequence, so the second draw follows the first.
    const long long t2 = next(QStringLiteral("G_Terminy"));
    EXPECT_EQ(t2, t1 + 1);
    // Ends the session's transaction that the draws ran in.
    session.tDodajSprawe()->commit();
}

TEST_F(Sql, UncommittedRowsAreInvisibleToOtherTransactions)
{
    // The test owns this transaction; it is separate from the register transaction that the count
    // below reads through.
    const std::unique_ptr<sql::Transaction> terminy = DM->NewTransaction();
    // Same connection as the register query, but its own transaction.
    sql::Query w(&DM->Connection(), terminy.get());
    w.setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 7, '2006-01-02', 'x')")});
    w.execute();
    // Executing the insert started the transaction.
    EXPECT_TRUE(terminy.get()->active());
    // Counts Terminy rows through the register query; the alias written Ilosc is read as ILOSC,
    // field names being matched whatever their letter case.
    auto visible = [&] {
        DM->CloseQuery(&registerQuery());
        registerQuery().setSql({QStringLiteral("select count(*) as Ilosc from Terminy")});
        registerQuery().open();
        return registerQuery().fieldText(QStringLiteral("ILOSC")).toInt();
    };
    // The insert is not yet committed, so the register transaction sees no row.
    EXPECT_EQ(visible(), 0);
    terminy.get()->commit();
    EXPECT_EQ(visible(), 1);
    // Committing ends the transaction until a statement starts it again.
    EXPECT_FALSE(terminy.get()->active());
}

TEST_F(Sql, SecondWriterFailsAtOnceWithTheDatabaseText)
{
    // Two transactions on one connection that will both try to change the same row.
    const std::unique_ptr<sql::Transaction> terminy = DM->NewTransaction();
    const std::unique_ptr<sql::Transaction> historia = DM->NewTransaction();
    // Puts in the row that both updates below aim at.
    exec(QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 7, '2006-01-02', 'x')"));
    sql::Query a(&DM->Connection(), terminy.get()), b(&DM->Connection(), historia.get());
    a.setSql({QStringLiteral("UPDATE Terminy SET Notka = 'a' WHERE Lp = 1")});
    b.setSql({QStringLiteral("UPDATE Terminy SET Notka = 'b' WHERE Lp = 1")});
    // a now holds the row changed and uncommitted.
    a.execute();
    try {
        // b's update of the same row must throw; FAIL ends the test if it goes through.
        b.execute();
        FAIL() << "the second update went through";
    } catch (const sql::Error &e) {
        // The server's text may speak of a deadlock or of a conflict; either is accepted.
        EXPECT_TRUE(e.message().contains(QStringLiteral("deadlock")) ||
                    e.message().contains(QStringLiteral("conflict")))
            << e.message().toStdString();
        // The error carries the server's nonzero code.
        EXPECT_NE(e.code(), 0);
    }
    // Both are rolled back, so neither update nor the insert through these transactions stays.
    historia.get()->rollback();
    terminy.get()->rollback();
}

TEST_F(Sql, BlobsRoundTripExactly)
{
    const store::NewCaseSession session;
    // 200,000 bytes, each i * 7 mod 256; 7 and 256 share no factor, so every byte value from 0 to
    // 255 appears, zero included (i = 37 gives 259 mod 256 = 3).
    QByteArray big;
    for (int i = 0; i < 200000; ++i)
        big.append(char(i * 7 % 256));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Zero bytes inside, a blob over 64 KiB, one of exactly 32,768 bytes, and RTF text with
    // escaped code-page letters.
    const Case cases[] = {
        {"zero bytes inside", QByteArray("a\0b\0\0c", 6)},
        {"more than 64 KiB", big},
        {"exactly one segment", QByteArray(32768, 'x')},
        {"rtf", QByteArray("{\\rtf1\\ansi\\ansicpg1250 Za\\'bf\\'f3\\'b3\\'e6}")},
    };
    // Each case gets its own Lp_Sprawy so its row can be selected alone.
    int lp = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++lp;
        // Closed so it takes the insert text again on each pass.
        DM->CloseQuery(session.qDodajSprawe());
        session.qDodajSprawe()->setSql({QStringLiteral(
            "INSERT INTO Szczegoly (Lp_Sprawy, Notatki, Orzeczenia) VALUES (:Lp, :Notatki, :Orzeczenia)")});
        // The marker is written :Lp but bound as "lp": names match whatever their letter case.
        session.qDodajSprawe()->setParam(QStringLiteral("lp"), QString::number(lp));
        // Notatki gets the raw bytes; Orzeczenia is never bound and so is stored as NULL.
        session.qDodajSprawe()->setParamBlob(QStringLiteral("Notatki"), c.bytes);
        session.qDodajSprawe()->execute();
        // Committed before the read, which runs through the register query in another transaction.
        session.tDodajSprawe()->commit();
        DM->CloseQuery(&registerQuery());
        registerQuery().setSql(
            {QStringLiteral("select Notatki, Orzeczenia from Szczegoly where Lp_Sprawy = ") + QString::number(lp)});
        registerQuery().open();
        // The bytes must come back identical, zero bytes and length included.
        EXPECT_EQ(registerQuery().fieldBytes(QStringLiteral("notatki")), c.bytes);
        EXPECT_TRUE(registerQuery().isNull(QStringLiteral("Orzeczenia")));
        // A NULL blob is reported by isNull, while fieldBytes gives an empty array for it.
        EXPECT_TRUE(registerQuery().fieldBytes(QStringLiteral("Orzeczenia")).isEmpty());
    }
}

TEST_F(Sql, PolishLettersRoundTripInEveryTextColumn)
{
    // Every Polish letter with a diacritic, upper then lower case: 18 characters.
    const QString s = QStringLiteral("ĄĆĘŁŃÓŚŹŻąćęłńóśźż");
    // CaseRow and insertCase come from the fixture; fields left unset keep the row's defaults.
    CaseRow row;
    row.zo = QStringLiteral("1/06");
    row.powod = row.pozwany = row.adres = s;
    // s has 18 characters, so left(20) keeps all of it.
    row.miejscowosc = s.left(20);
    row.rodzaj = s;
    row.sygnatura1 = row.sygnatura2 = row.sygnatura3 = s.left(20);
    row.powodFirma = QStringLiteral("T");
    // insertCase returns the new row's Lp as text, used in the select below.
    const QString lp = insertCase(row);
    // The shared CaseList query is reused with a select of just that row.
    DM->CaseList()->setSql({QStringLiteral("select * from Sprawy where Lp = ") + lp});
    DM->CaseList()->open();
    for (const char *col : {"Powod", "Pozwany", "Adres", "Rodzaj_sprawy"})
        EXPECT_EQ(DM->CaseList()->fieldText(QString::fromLatin1(col)), s) << col;
    for (const char *col : {"Miejscowosc", "Sygnatura1", "Sygnatura2", "Sygnatura3"})
        EXPECT_EQ(DM->CaseList()->fieldText(QString::fromLatin1(col)), s.left(20)) << col;
    for (const char *table : {"Powods", "Pozwani"}) {
        // Here the letters travel inside the statement text as literals rather than as bound
        // values; s holds no quote, so each literal stays well formed.
        exec(QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (1, 1, '%2', '%3', '%4')")
                 .arg(QString::fromLatin1(table), s, s.left(30), s.left(25)));
        // value returns the single value the select gives.
        EXPECT_EQ(value(QStringLiteral("select Nazwa from %1").arg(QString::fromLatin1(table))), s);
    }
}

TEST_F(Sql, CharactersOutsideWindows1250AreRefusedAndNothingIsStored)
{
    // The session's query and transaction are used so that count below can show whether anything
    // reached the table.
    const store::NewCaseSession session;
    session.qDodajSprawe()->setSql(
        {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 1, '2006-01-01', :Notka)")});
    try {
        // Inside the try because the refusal may come at binding: ErrorsTellTheirKind shows
        // setParam itself throwing for a character outside the code page.
        session.qDodajSprawe()->setParam(QStringLiteral("Notka"), QStringLiteral("Müller 中"));
        session.qDodajSprawe()->execute();
        FAIL() << "no error";
    } catch (const sql::Error &e) {
        // The message names the code page and quotes the character that cannot be written; "ü"
        // does not trigger it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Windows-1250"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("中")));
    }
    // The session transaction may or may not have started; it is ended only if active.
    if (session.tDodajSprawe()->active())
        session.tDodajSprawe()->commit();
    // No row was stored by the refused insert.
    EXPECT_EQ(count(QStringLiteral("Terminy")), 0);
}

TEST_F(Sql, NamedParameters)
{
    struct Case {
        QStringList sql;
        QStringList names;
        QString expectText;
    };
    const Case cases[] = {
        {{QStringLiteral("select Lp from Sprawy where ZO = :A or Adres = :a")},
         {QStringLiteral("A")},
         QStringLiteral("select Lp from Sprawy where ZO = ? or Adres = ?")},
        {{QStringLiteral("select Lp from Sprawy where ZO = ':no' or Adres = :Yes")},
         {QStringLiteral("YES")},
         QStringLiteral("select Lp from Sprawy where ZO = ':no' or Adres = ?")},
        {{QStringLiteral("select Lp from Sprawy where ZO = 'it''s :no'"), QStringLiteral("-- :neither"),
          QStringLiteral("or Adres = :Val /* :nor */")},
         {QStringLiteral("VAL")},
         QStringLiteral("select Lp from Sprawy where ZO = 'it''s :no'\n-- :neither\nor Adres = ? /* :nor */")},
    };
    for (const Case &c : cases) {
        DM->CloseQuery(&q());
        q().setSql(c.sql);
        // prepare alone, without opening, fills both paramNames and preparedText.
        q().prepare();
        EXPECT_EQ(q().paramNames(), c.names);
        EXPECT_EQ(q().preparedText(), c.expectText);
    }
    // One value serves every occurrence of a name, whatever its letter case.
    DM->CloseQuery(&q());
    q().setSql(
        {QStringLiteral("select cast(:Ab as varchar(10)) as X, cast(:aB as varchar(10)) as Y from RDB$DATABASE")});
    // One value bound under "AB" fills both :Ab and :aB.
    q().setParam(QStringLiteral("AB"), QStringLiteral("żółw"));
    q().open();
    // The aliases X and Y are found as "x" and "Y".
    EXPECT_EQ(q().fieldText(QStringLiteral("x")), QStringLiteral("żółw"));
    EXPECT_EQ(q().fieldText(QStringLiteral("Y")), QStringLiteral("żółw"));
}

// Whole numbers bound by the place of their marker: as numbers of any
// size, NULL, before a value bound by name, kept for the next execution;
// a number out of the column's range and a place the statement has not
// are refused, and nothing is stored.
TEST_F(Sql, ParametersByPlace)
{
    // Markers A, B and C sit at places 0, 1 and 2.
    q().setSql(
        {QStringLiteral("select cast(:A as bigint) as A, cast(:B as integer) as B, cast(:C as varchar(20)) as C"),
         QStringLiteral("from RDB$DATABASE")});
    // Named values are set first; the place values bound in the loop replace them, so the NULL
    // case below reads NULL and not 7.
    q().setParam(QStringLiteral("B"), QStringLiteral("7"));
    q().setParam(QStringLiteral("C"), QStringLiteral("tekst"));
    // Each case binds the three places and expects the row as A|B|C.
    const struct {
        std::optional<qint64> a, b, c;
        const char *expected; // "A|B|C"
    } cases[] = {
        {std::numeric_limits<qint64>::min(), 1, -1, "-9223372036854775808|1|-1"},
        {std::numeric_limits<qint64>::max(), -2147483647 - 1, 0, "9223372036854775807|-2147483648|0"},
        {std::nullopt, std::nullopt, std::nullopt, "<NULL>|<NULL>|<NULL>"},
    };
    for (const auto &c : cases) {
        DM->CloseQuery(&q());
        // A nullopt binds NULL at that place.
        q().setParamAt(0, c.a);
        q().setParamAt(1, c.b);
        q().setParamAt(2, c.c);
        q().open();
        QStringList got;
        for (int col = 0; col < 3; ++col)
            got << (q().isNull(0, col) ? QStringLiteral("<NULL>") : q().text(0, col));
        EXPECT_EQ(got.join(QLatin1Char('|')), QString::fromLatin1(c.expected));
    }
    DM->CloseQuery(&q());

    // Kept from one execution to the next; the statement's text changed, gone.
    q().setSql({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota) VALUES (:Lp, :Lp_Sprawy, 1)")});
    // Place 1 is bound once before the loop, yet both rows get Lp_Sprawy 5, so place values carry
    // over between executions.
    q().setParamAt(1, 5);
    for (qint64 lp : {1, 2}) {
        q().setParamAt(0, lp);
        q().execute();
    }
    DM->RegisterTransaction()->commit();
    EXPECT_EQ(column(QStringLiteral("select Lp_Sprawy from Koszty order by Lp")),
              (QStringList{QStringLiteral("5"), QStringLiteral("5")}));
    // The same text set again still drops the place values: only place 0 is rebound, Lp_Sprawy
    // goes as NULL and the insert fails.
    q().setSql({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota) VALUES (:Lp, :Lp_Sprawy, 1)")});
    q().setParamAt(0, 3);
    EXPECT_THROW(q().execute(), sql::Error); // Lp_Sprawy NULL
    // Ends the transaction in which the failed insert ran.
    DM->RegisterTransaction()->rollback();

    // A value too large for Lp_Sprawy (2^40) and a third place in a statement with two markers.
    const struct {
        const char *what;
        int place;
        qint64 value;
    } refused[] = {
        {"beyond the column's range", 1, qint64(1) << 40},
        {"a place the statement has not", 2, 1},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        DM->CloseQuery(&q());
        q().setSql({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota) VALUES (:Lp, :Lp_Sprawy, 1)")});
        q().setParamAt(0, 10);
        q().setParamAt(1, 1);
        // Replaces place 1 with the out-of-range value, or adds a place the statement lacks.
        q().setParamAt(r.place, r.value);
        EXPECT_THROW(q().execute(), sql::Error);
        // Committing after the failure still leaves no row with Lp 10, so the failed execute
        // stored nothing.
        DM->RegisterTransaction()->commit();
        EXPECT_EQ(column(QStringLiteral("select Lp from Koszty where Lp = 10")), QStringList());
    }
    // A negative place is refused at binding time, before any execute.
    EXPECT_THROW(q().setParamAt(-1, 1), sql::Error);
}

TEST_F(Sql, NavigationAndLocate)
{
    for (int i = 1; i <= 5; ++i) {
        CaseRow r;
        r.zo = QStringLiteral("%1/06").arg(i);
        r.adres = i == 4 ? QStringLiteral("Łąkowa 4") : QStringLiteral("Adres %1").arg(i);
        // Five cases, ZO 1/06 to 5/06; the fourth gets an address starting with Polish capitals.
        insertCase(r);
    }
    sql::Query &s = *DM->CaseList();
    s.setSql({QStringLiteral("select Lp, ZO, Adres from Sprawy order by Lp")});
    s.open();
    // recNo counts from 1; right after open the first row is current and bof is true.
    EXPECT_EQ(s.recNo(), 1);
    EXPECT_TRUE(s.bof());
    EXPECT_FALSE(s.eof());
    // Reads the remaining rows without moving the current one.
    s.fetchAll();
    EXPECT_EQ(s.recordCount(), 5);
    EXPECT_EQ(s.recNo(), 1);
    // On the last row with every row fetched, eof is true.
    s.last();
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.fieldText(QStringLiteral("ZO")), QStringLiteral("5/06"));
    // next at the end stays on row 5.
    s.next();
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.recNo(), 5);
    // Moving back clears eof.
    s.prior();
    EXPECT_EQ(s.recNo(), 4);
    EXPECT_FALSE(s.eof());
    s.first();
    // prior from the first row stays on row 1 and sets bof.
    s.prior();
    EXPECT_TRUE(s.bof());
    EXPECT_EQ(s.recNo(), 1);

    // locate moves to the matching row and reports it found.
    EXPECT_TRUE(s.locate(QStringLiteral("Lp"), QStringLiteral("3")));
    EXPECT_EQ(s.recNo(), 3);
    // A failed locate leaves the current row where it was.
    EXPECT_FALSE(s.locate(QStringLiteral("Lp"), QStringLiteral("-1")));
    EXPECT_EQ(s.recNo(), 3);
    EXPECT_FALSE(s.locate(QStringLiteral("Lp"), QStringLiteral("")));
    // PrefixIgnoreCase folds the Polish letters, so "łą" matches "Łąkowa 4" in row 4.
    EXPECT_TRUE(s.locate(QStringLiteral("adres"), QStringLiteral("łą"), sql::Locate::PrefixIgnoreCase));
    EXPECT_EQ(s.recNo(), 4);
    // Exact needs the whole value, so the same prefix finds nothing.
    EXPECT_FALSE(s.locate(QStringLiteral("adres"), QStringLiteral("łą"), sql::Locate::Exact));
    // An unknown field name is an error, not an empty text.
    EXPECT_THROW(s.fieldText(QStringLiteral("nope")), sql::Error);
}

// A walk that holds one row at a time, and the count of a statement's rows
// taken by the server.
TEST_F(Sql, WalkInPlaceHoldsOneRowAndCountRowsCountsWhatOpenReturns)
{
    for (int i = 1; i <= 7; ++i) {
        CaseRow r;
        r.zo = QStringLiteral("%1/06").arg(i);
        // Odd rows get Rejon 3, even rows an empty Rejon, so rows 1, 3, 5 and 7 match :R = 3.
        r.rejon = i % 2 ? QStringLiteral("3") : QString();
        insertCase(r);
    }
    sql::Query &s = *DM->CaseList();
    struct Case {
        QStringList lines;
        QString rejon; // bound to :R when not empty
        QStringList zo;
    };
    // All seven rows in reverse; the odd rows ordered by ZOLp and cut to three by "rows 3", with
    // extra computed columns; and a select with no rows.
    const Case cases[] = {
        {{QStringLiteral("select ZO, Rejon from Sprawy"), QStringLiteral("order by Lp desc")},
         {},
         {QStringLiteral("7/06"), QStringLiteral("6/06"), QStringLiteral("5/06"), QStringLiteral("4/06"),
          QStringLiteral("3/06"), QStringLiteral("2/06"), QStringLiteral("1/06")}},
        {{QStringLiteral("select ZO, Rejon, Lp * 2, 'x' from Sprawy"), QStringLiteral("where Rejon = :R"),
          QStringLiteral("order by ZOLp rows 3")},
         QStringLiteral("3"),
         {QStringLiteral("1/06"), QStringLiteral("3/06"), QStringLiteral("5/06")}},
        {{QStringLiteral("select ZO from Sprawy where Lp < 0")}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char(' ')).toStdString());
        s.close();
        s.setSql(c.lines);
        if (!c.rejon.isEmpty())
            s.setParam(QStringLiteral("R"), c.rejon);
        // countRows runs before open and must give the number of rows open would return.
        EXPECT_EQ(s.countRows(), int(c.zo.size()));
        EXPECT_FALSE(s.isOpen()); // counting leaves the query as it was
        s.open();
        QStringList walked;
        int mostHeld = 0;
        // After open, a recordCount above zero means a first row is held; fetchInPlace replaces it
        // with the next and returns false after the last.
        for (bool row = s.recordCount() > 0; row; row = s.fetchInPlace()) {
            mostHeld = std::max(mostHeld, s.recordCount());
            // The row held is always at index 0 during the walk.
            EXPECT_EQ(s.currentRow(), 0);
            walked << s.fieldText(QStringLiteral("ZO"));
        }
        EXPECT_EQ(walked, c.zo);
        EXPECT_LE(mostHeld, 1);
        // Once the walk is over the buffer is empty and there is no current row.
        EXPECT_EQ(s.recordCount(), 0);
        EXPECT_EQ(s.currentRow(), -1);
        // A further fetch after the end keeps returning false.
        EXPECT_FALSE(s.fetchInPlace());
    }
    // A statement that cannot run is the server's error, not a count.
    s.close();
    s.setSql({QStringLiteral("select Brak from Sprawy")});
    // A select the server cannot run throws instead of giving a count, and so does a statement
    // that is not a select.
    EXPECT_THROW(s.countRows(), sql::Error);
    s.setSql({QStringLiteral("update Sprawy set Rejon = 1 where Lp < 0")});
    EXPECT_THROW(s.countRows(), sql::Error);
}

// Several searches in one walk: the first set that any row meets decides.
TEST_F(Sql, FindPrefixTable)
{
    // Rows 0, 1 and 2 differ in ZO, address case and Polish capitals, and in Sygnatura1.
    const char *rows[][3] = {
        {"1/06", "ul. Ćmielowska", "A"}, {"2/06", "UL. ŹRÓDLANA", "B"}, {"12/06", "ul. Źródlana", "A"}};
    for (const auto &row : rows) {
        CaseRow r;
        r.zo = QString::fromUtf8(row[0]);
        r.adres = QString::fromUtf8(row[1]);
        r.sygnatura1 = QString::fromUtf8(row[2]);
        insertCase(r);
    }
    sql::Query &s = *DM->CaseList();
    s.setSql({QStringLiteral("select Lp, ZO, Adres, Sygnatura1 from Sprawy order by Lp")});
    s.open();
    s.fetchAll();
    // Row 1 is made current so the tests below can check that searching does not move it.
    s.moveTo(1);
    using Sets = std::vector<std::vector<sql::Prefix>>;
    // Builds one condition: a field and the prefix its text must start with.
    auto p = [](const char *field, const char *value) {
        return sql::Prefix{QString::fromLatin1(field), QString::fromUtf8(value)};
    };
    struct Case {
        const char *what;
        Sets sets;
        int row;
    };
    // Expected row indexes count from 0; e.g. "ul. źr" meets row 1 ("UL. ŹRÓDLANA") before row 2,
    // and the set {ZO "1", Adres "UL. ŹR"} skips row 0 (its address differs) and row 1 (ZO "2/06")
    // to give 2.
    const Case cases[] = {
        {"letter case ignored, Polish letters included", {{p("adres", "ul. źr")}}, 1},
        {"every condition of a set", {{p("ZO", "1"), p("Adres", "UL. ŹR")}}, 2},
        {"the first set met wins over an earlier row of a later set", {{p("Sygnatura1", "B")}, {p("ZO", "1")}}, 1},
        {"a later set when the first is met by no row", {{p("Sygnatura1", "C")}, {p("ZO", "12")}}, 2},
        {"nothing met", {{p("ZO", "3")}, {p("Adres", "x")}}, -1},
        {"prefix only", {{p("Adres", "Źródlana")}}, -1},
        {"a value the code page lacks meets no row", {{p("Adres", "ul. Ω")}}, -1},
        {"a number column compared as its text", {{p("Lp", "3")}}, 2},
        {"an empty value meets every row", {{p("Adres", "")}}, 0},
        {"no set", {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // findPrefix returns the index of the first row met, or -1.
        EXPECT_EQ(s.findPrefix(c.sets), c.row);
        EXPECT_EQ(s.currentRow(), 1); // the current row does not move
    }
    // A field the query does not have is an error.
    EXPECT_THROW(s.findPrefix({{p("Nope", "x")}}), sql::Error);

    // The searched copies follow the buffer: rows fetched after a search
    // count, and a reopened query is searched in its new rows.
    s.close();
    // After a fresh open only the first row is in the buffer, and the search covers only fetched
    // rows.
    s.open(); // the first row only
    EXPECT_EQ(s.findPrefix({{p("ZO", "12")}}), -1);
    s.fetchAll();
    // With every row fetched, row 2 now meets the prefix.
    EXPECT_EQ(s.findPrefix({{p("ZO", "12")}}), 2);
    // Changes the stored value, so the reopened query's rows differ from the earlier buffer.
    exec(QStringLiteral("UPDATE Sprawy SET ZO = '99/06' WHERE ZO = '12/06'"));
    s.close();
    s.open();
    s.fetchAll();
    // The search uses the new rows: the old ZO is gone and the new one is found at the same index.
    EXPECT_EQ(s.findPrefix({{p("ZO", "12")}}), -1);
    EXPECT_EQ(s.findPrefix({{p("ZO", "99")}}), 2);
}

TEST_F(Sql, DatabaseErrorsCarryTheServerText)
{
    // An unknown column, so open fails at the server.
    registerQuery().setSql({QStringLiteral("select Nope from Sprawy")});
    try {
        registerQuery().open();
        FAIL();
    } catch (const sql::Error &e) {
        // The server reports the name in upper case.
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOPE"))) << e.message().toStdString();
        EXPECT_EQ(e.sqlCode(), -206);
    }
}

// The kind of an error tells the failures apart that the program answers
// differently, without reading the engine's codes or texts above this layer.
TEST_F(Sql, ErrorsTellTheirKind)
{
    // A database whose header names another on-disk structure (the
    // Firebird flag and the major version, at byte 18).
    auto withStructure = [this](const char *name, quint16 version) {
        // Creates a real database and overwrites two bytes at offset 18, written in the machine's
        // byte order.
        const QString copy = testsupport::createDatabase(dir->path(), QString::fromLatin1(name));
        QFile f(copy);
        f.open(QIODevice::ReadWrite);
        f.seek(18);
        f.write(reinterpret_cast<const char *>(&version), 2);
        return copy;
    };
    // A plain text file given a database file name.
    auto text = [this](const char *name) {
        const QString file = dir->filePath(QString::fromLatin1(name));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("To nie jest baza danych.\n");
        return file;
    };
    // Text and missing files are both NotADatabase; the two rewritten headers give the older and
    // newer structure kinds.
    const struct {
        const char *what;
        QString file;
        sql::ErrorKind kind;
    } cases[] = {
        {"a text file", text("tekst.gdb"), sql::ErrorKind::NotADatabase},
        {"no file", dir->filePath(QStringLiteral("brak.gdb")), sql::ErrorKind::NotADatabase},
        {"an older structure", withStructure("starsza.gdb", 0x800B), sql::ErrorKind::OlderStructure},
        {"a newer structure", withStructure("nowsza.gdb", 0x800D), sql::ErrorKind::NewerStructure},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sql::Connection connection;
        connection.setDatabaseName(c.file);
        // The program's own connection parameters, so only the file differs between cases.
        connection.setParams(TDM::ConnectionParams());
        try {
            connection.open();
            ADD_FAILURE() << "the file opened";
        } catch (const sql::Error &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        }
    }

    // A statement the database refuses, and a value the layer refuses.
    registerQuery().setSql({QStringLiteral("select Nope from Sprawy")});
    try {
        registerQuery().open();
        ADD_FAILURE() << "the statement ran";
    } catch (const sql::Error &e) {
        // A statement the database refuses is of kind Other.
        EXPECT_EQ(e.kind(), sql::ErrorKind::Other);
    }
    DM->CloseQuery(&registerQuery());
    registerQuery().setSql({QStringLiteral("select Lp from Sprawy where ZO = :ZO")});
    try {
        // The character is outside the code page, so setParam itself throws, with code 0 since no
        // server call was made.
        registerQuery().setParam(QStringLiteral("ZO"), QStringLiteral("\u4E2D"));
        ADD_FAILURE() << "the value was taken";
    } catch (const sql::Error &e) {
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.kind(), sql::ErrorKind::Other);
    }
}

TEST_F(Sql, EndingATransactionClosesItsQueriesButClosingAQueryKeepsTheTransaction)
{
    // A default row so the select below has one row.
    insertCase({});
    DM->CaseList()->setSql({QStringLiteral("select Lp from Sprawy")});
    DM->CaseList()->open();
    // Opening the query started the register transaction.
    EXPECT_TRUE(DM->RegisterTransaction()->active());
    DM->CaseList()->close();
    // Closing a query leaves its transaction running.
    EXPECT_TRUE(DM->RegisterTransaction()->active());
    DM->CaseList()->open();
    // Committing the transaction closes the query open in it.
    DM->RegisterTransaction()->commit();
    EXPECT_FALSE(DM->CaseList()->isOpen());
    // Also when every row had been read (the server cursor already gone).
    DM->CaseList()->open();
    // Every row read before the rollback; the query is still marked open until the transaction
    // ends.
    DM->CaseList()->fetchAll();
    DM->RegisterTransaction()->rollback();
    EXPECT_FALSE(DM->CaseList()->isOpen());
    // The next open starts the transaction again.
    DM->CaseList()->open();
    // Opening again restarts the transaction and the committed row is there.
    EXPECT_TRUE(DM->RegisterTransaction()->active());
    EXPECT_EQ(DM->CaseList()->recordCount(), 1);
}

// Values whose text the server would convert by rules of its own are
// refused by the layer, so what is stored is what was bound.
TEST_F(Sql, ParameterTextsMustHaveTheFixedForms)
{
    struct Case {
        const char *column;
        const char *text;
        bool accepted;
    };
    // Dates only as yyyy-mm-dd with two-digit month and day; amounts with an optional minus, at
    // most two decimals and no exponent or comma, the leading digits optional; whole numbers may
    // have surrounding spaces or a plus but no fraction or inner space; Notka takes any text.
    const Case cases[] = {
        {"Data", "2006-11-27", true},      {"Data", "24.12.2006", false},
        {"Data", "today", false},          {"Data", "2006-1-2", false},
        {"Kwota", "12.34", true},          {"Kwota", "-0.5", true},
        {"Kwota", "-.50", true},           {"Kwota", ".5", true},
        {"Kwota", "-.505", false},         {"Kwota", "-.", false},
        {"Kwota", "12.345", false},        {"Kwota", "1e3", false},
        {"Kwota", "12,5", false},          {"Lp_Sprawy", "12", true},
        {"Lp_Sprawy", " 12 ", true},       {"Lp_Sprawy", "12.7", false},
        {"Lp_Sprawy", "+12", true},        {"Lp_Sprawy", "1 2", false},
        {"Notka", "24.12.2006 1e3", true},
    };
    int lp = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.text);
        DM->CloseQuery(&q());
        q().setSql({QStringLiteral(
            "INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota, Data, Notka) VALUES (:Lp, :Lp_Sprawy, :Kwota, :Data, :Notka)")});
        q().setParam(QStringLiteral("Lp"), QString::number(++lp));
        // Lp_Sprawy is bound to "1" before the case's own value, so the Lp_Sprawy cases overwrite
        // it.
        q().setParam(QStringLiteral("Lp_Sprawy"), QStringLiteral("1"));
        q().setParam(QString::fromLatin1(c.column), QString::fromLatin1(c.text));
        if (c.accepted) {
            EXPECT_NO_THROW(q().execute());
        } else {
            try {
                q().execute();
                ADD_FAILURE() << "accepted";
            } catch (const sql::Error &e) {
                // The refusal quotes the text it could not take.
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.text))) << e.message().toStdString();
            }
        }
    }
    // Discards every row the accepted cases inserted.
    DM->RegisterTransaction()->rollback();
}

TEST_F(Sql, MisuseIsAnErrorNotACrashOrALoss)
{
    // A value under a name the statement does not have.
    q().setSql({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota) VALUES (1, 1, :Kwota)")});
    // The name is misspelled, so :Kwota has no value and the statement has a value for a name it
    // does not use.
    q().setParam(QStringLiteral("Kwtoa"), QStringLiteral("55.00"));
    // The mistake is found at execute, not when the value is set.
    EXPECT_THROW(q().execute(), sql::Error);
    if (DM->RegisterTransaction()->active())
        DM->RegisterTransaction()->rollback();
    // The failed insert left no row.
    EXPECT_EQ(count(QStringLiteral("Koszty")), 0);

    // A prepared query whose transaction went away.
    sql::Query orphan(&DM->Connection(), nullptr);
    {
        // A transaction on the stack; it goes out of scope right after its commit.
        sql::Transaction t(&DM->Connection());
        orphan.setTransaction(&t);
        orphan.setSql({QStringLiteral("select 1 from RDB$DATABASE")});
        orphan.open();
        // Committing ends the transaction while the query is still open in it.
        t.commit();
    }
    // The query no longer points at the ended transaction.
    EXPECT_EQ(orphan.transaction(), nullptr);
    // With no transaction both open and execute throw.
    EXPECT_THROW(orphan.open(), sql::Error);
    EXPECT_THROW(orphan.execute(), sql::Error);

    // A first fetch that fails leaves the query closed, ready to open again.
    q().setSql({QStringLiteral("select 1/0 as X from RDB$DATABASE")});
    // The division by zero fails at the first fetch.
    EXPECT_THROW(q().open(), sql::Error);
    // The failed open leaves the query closed, so it can take new text and open again below.
    EXPECT_FALSE(q().isOpen());
    q().setSql({QStringLiteral("select 1 as X from RDB$DATABASE")});
    q().open();
    EXPECT_EQ(q().fieldText(QStringLiteral("X")), QStringLiteral("1"));

    // Text longer than its column: the database's own refusal.
    DM->CloseQuery(&q());
    q().setSql(
        {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 1, '2006-01-01', :Notka)")});
    // 31 characters into a column the test treats as 30 characters wide.
    q().setParam(QStringLiteral("Notka"), QString(31, QLatin1Char('x')));
    try {
        q().execute();
        ADD_FAILURE() << "31 characters went into a 30-character column";
    } catch (const sql::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.message().toStdString();
    }
    // Ends the transaction the refused insert ran in.
    DM->RegisterTransaction()->rollback();
}

TEST_F(Sql, ExecuteKeepsTheReturnedRow)
{
    q().setSql({QStringLiteral(
        "INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (5, 1, '2006-01-01', 'x') RETURNING Lp, Notka")});
    // execute keeps the row RETURNING gives, readable like a row from open.
    q().execute();
    // "LP" finds the column returned as Lp.
    EXPECT_EQ(q().fieldText(QStringLiteral("LP")), QStringLiteral("5"));
    EXPECT_EQ(q().fieldText(QStringLiteral("Notka")), QStringLiteral("x"));
    DM->RegisterTransaction()->rollback();
}

// Polish letters reach the file as Windows-1250 bytes, as the server sees them.
TEST_F(Sql, PolishLettersAreStoredAsWindows1250Bytes)
{
    exec(QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 1, '2006-01-01', 'Ąłż')"));
    // Reads each letter's single byte value: three letters give three numbers, one byte per
    // letter.
    EXPECT_EQ(column(QStringLiteral(
                  "select ascii_val(substring(Notka from 1 for 1)) || ',' || ascii_val(substring(Notka from 2 for 1))"
                  " || ',' || ascii_val(substring(Notka from 3 for 1)) from Terminy")),
              QStringList{QStringLiteral("165,179,191")});
}

TEST_F(Sql, ClosingTheConnectionEndsQueriesAndTransactionsAndItOpensAgain)
{
    // The test's own transaction; the disconnect below must end it too.
    const std::unique_ptr<sql::Transaction> terminy = DM->NewTransaction();
    insertCase({});
    DM->CaseList()->setSql({QStringLiteral("select Lp from Sprawy")});
    DM->CaseList()->open();
    sql::Query w(&DM->Connection(), terminy.get());
    w.setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 1, '2006-01-01', 'x')")});
    // Leaves an uncommitted insert in terminy when the connection closes.
    w.execute();
    // Closing the connection ends everything that ran on it.
    DM->Disconnect();
    EXPECT_FALSE(DM->Connection().connected());
    EXPECT_FALSE(DM->CaseList()->isOpen());
    // The query is not only closed but no longer prepared.
    EXPECT_FALSE(DM->CaseList()->prepared());
    EXPECT_FALSE(terminy.get()->active());
    // Connect reports success; the test stops if it fails.
    ASSERT_TRUE(DM->Connect());
    DM->CaseList()->open();
    // The row insertCase added before the disconnect is still there.
    EXPECT_EQ(DM->CaseList()->recordCount(), 1);
    // The insert that was never committed is gone.
    EXPECT_EQ(count(QStringLiteral("Terminy")), 0);
}

// A table reserved for protected reading: another connection reads it but
// changes none of it until the reservation ends, and the reservation is
// refused while another has changed the table and not ended.
TEST_F(Sql, ProtectedReadKeepsOtherWritersOut)
{
    // A second connection to the same database with the same parameters, standing in for another
    // user.
    sql::Connection other;
    other.setDatabaseName(DM->Connection().databaseName());
    other.setParams(DM->Connection().params());
    other.open();
    const QString insert = QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (%1, 1, '2006-01-01')");
    // Writes one Terminy row from the other connection with the program's transaction kind and
    // commits it.
    auto write = [&](int lp) {
        sql::Transaction t(&other);
        t.setParams(TDM::TransactionParams());
        sql::Query q(&other, &t);
        q.setSql({insert.arg(lp)});
        q.execute();
        t.commit();
    };
    {
        sql::Transaction reserving(&DM->Connection());
        // The program's parameters plus a reservation of Terminy for protected reading.
        reserving.setParams(TDM::TransactionParams() + QStringList{QStringLiteral("protected_read Terminy")});
        // Started explicitly so the reservation holds before the other connection tries to write.
        reserving.start();
        // The other connection's write fails while the reservation lasts.
        EXPECT_THROW(write(1), sql::Error);
        // The reserving transaction writes other tables.
        sql::Query q(&DM->Connection(), &reserving);
        q.setSql({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Notka) VALUES (1, 1, 'a')")});
        q.execute();
        // The commit ends the reservation.
        reserving.commit();
    }
    // With the reservation ended, the same write now succeeds.
    write(1);
    // A reservation without a table, or with a name no table can have.
    for (const QString &line :
         {QStringLiteral("protected_read "), QStringLiteral("protected_read ") + QString(64, u'X')}) {
        // A reservation line with no table name, and one with a 64-letter name.
        sql::Transaction bad(&DM->Connection());
        bad.setParams(QStringList{line});
        // Both are refused when the transaction starts.
        EXPECT_THROW(bad.start(), sql::Error) << line.toStdString();
    }
    {
        sql::Transaction writing(&other);
        writing.setParams(TDM::TransactionParams());
        sql::Query q(&other, &writing);
        q.setSql({insert.arg(2)});
        // The other connection holds an uncommitted change to Terminy.
        q.execute();
        sql::Transaction reserving(&DM->Connection());
        reserving.setParams(TDM::TransactionParams() + QStringList{QStringLiteral("protected_read Terminy")});
        // The reservation cannot start while that change is pending.
        EXPECT_THROW(reserving.start(), sql::Error);
        writing.rollback();
        // After the rollback the reservation starts.
        reserving.start();
        reserving.commit();
    }
    other.close();
}

// The connection counts the commits that changed rows (what tells whether
// the register was changed in a run), and nothing else; reconnecting keeps
// the count.
TEST_F(Sql, CommitsThatChangedRowsAreCounted)
{
    const std::unique_ptr<sql::Transaction> terminy = DM->NewTransaction();
    sql::Query w(&DM->Connection(), terminy.get());
    // Each step runs its statements, commits or rolls back, and says by how much the count must
    // grow.
    const struct {
        const char *what;
        std::vector<const char *> statements;
        bool commit;
        int counted;
    } steps[] = {
        {"a select run as a statement", {"SELECT COUNT(*) FROM Terminy"}, true, 0},
        {"an update of no row", {"UPDATE Terminy SET Notka = 'x' WHERE Lp = -1"}, true, 0},
        {"an insert rolled back",
         {"INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 1, '2006-01-01', 'a')"},
         false,
         0},
        {"an insert", {"INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 1, '2006-01-01', 'a')"}, true, 1},
        {"an update and an insert in one commit",
         {"UPDATE Terminy SET Notka = 'b' WHERE Lp = 1",
          "INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (2, 1, '2006-01-02', 'c')"},
         true,
         1},
        {"a delete", {"DELETE FROM Terminy WHERE Lp = 2"}, true, 1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // Measured per step, so each step is checked on its own.
        const int before = DM->Connection().changesCommitted();
        for (const char *statement : step.statements) {
            w.setSql({QString::fromLatin1(statement)});
            w.execute();
        }
        // The same transaction is ended each step; the next statement starts it again.
        if (step.commit)
            terminy.get()->commit();
        else
            terminy.get()->rollback();
        // A select, an update of no row and a rollback add nothing; a commit adds one however many
        // statements changed rows in it.
        EXPECT_EQ(DM->Connection().changesCommitted() - before, step.counted);
    }
    // Upkeep of the file's own structures is not a change.
    {
        sql::Transaction upkeep(&DM->Connection());
        // An upkeep transaction's commit is not counted even though it inserts a row.
        upkeep.setUpkeep(true);
        const int before = DM->Connection().changesCommitted();
        sql::Query u(&DM->Connection(), &upkeep);
        u.setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (3, 1, '2006-01-03', 'd')")});
        u.execute();
        upkeep.commit();
        EXPECT_EQ(DM->Connection().changesCommitted(), before);
    }
    const int counted = DM->Connection().changesCommitted();
    // At least the three steps that were counted.
    EXPECT_GE(counted, 3);
    // Releases w's statement before the connection closes.
    w.unprepare();
    DM->Disconnect();
    ASSERT_TRUE(DM->Connect());
    // Disconnecting and connecting again keeps the count.
    EXPECT_EQ(DM->Connection().changesCommitted(), counted);
}

} // namespace
