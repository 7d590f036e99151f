// The record of changes: what the triggers write for each kind of change,
// whoever makes it; its rows kept from anybody but their owner; a register
// made without it gaining it; the register on this machine opened in the
// name of the system login.

#include "cases/Changehistory.h"
#include "cases/Newcase.h"

#include "platform/sql/sql.h"
#include "store/Locallogin.h"
#include "store/Databasefile.h"
#include "store/Datamodule.h"
#include "store/Newcasesession.h"
#include "reports/Datamodulereports.h"

#include "store/Newcasesession.h"
#include "support/dbfixture.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QCryptographicHash>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

using testsupport::DbTest;

// The record of a case as "table|kind|field|before|after", oldest first.
class History : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_GT(cases::PrepareChangeHistory(DM->Connection(), TDM::TransactionParams()), 0);
    }
    QStringList record(const QString &caseLp, const QString &table = QString())
    {
        QStringList out;
        const QString where = table.isEmpty() ? QString() : u" AND Tabela = '%1'"_s.arg(table);
        for (const QStringList &r : rows(u"SELECT Tabela, Rodzaj, Pole, Przed, Po FROM Historia_zmian"
                                         u" WHERE Lp_Sprawy = %1%2 ORDER BY Lp"_s.arg(caseLp, where)))
            out << r.join(u'|');
        return out;
    }
    QString lastCase() { return value(u"SELECT MAX(Lp) FROM Sprawy"_s); }
    // Runs isql-fb on the register with the data module closed (the file on
    // this machine is opened by one process at a time), then opens it again.
    QString isql(const QString &user, const QString &script)
    {
        delete DMRep;
        DMRep = nullptr;
        delete DM;
        DM = nullptr;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"isql-fb"_s, {u"-q"_s, u"-ch"_s, u"UTF8"_s, u"-user"_s, user, path});
        p.write(script.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAll());
        DM = new TDM(nullptr, path);
        return out;
    }
};

QString digestText(const QByteArray &bytes, const QString &hash)
{
    return u"długość %1, skrót %2"_s.arg(bytes.size()).arg(hash);
}

TEST_F(History, AFullNewCaseIsRecordedFieldByField)
{
    cases::NewCase c;
    c.ZO = u"7/24"_s;
    c.ZOLp = u"2240007"_s;
    c.Powod = u"Kowalski Jan"_s;
    c.Pozwany = u"Żółw Sp. z o.o."_s;
    c.Miejscowosc = u"Gdańsk"_s;
    c.Rodzaj = u"Zapłata"_s;
    c.Wartosc = u"1500.00"_s;
    c.PozwanyFirma = true;
    c.Terminy = {{u"2024-05-06"_s, u"rozprawa"_s}};
    c.Historia = {{u"2024-01-02"_s, u"pozew"_s}};
    c.Koszty = {{u"2024-01-02"_s, u"300.00"_s, u"opłata"_s}};
    c.Wynagrodzenie = {{QString(), u"1000.00"_s, QString()}};
    c.Powody = {{QString(), u"Kowalski"_s, u"Jan"_s}};
    c.Pozwani = {{u"Żółw Sp. z o.o."_s, QString(), QString()}};
    c.Orzeczenia = QByteArray("{\\rtf1 wyrok}");
    QString lp;
    const store::NewCaseSession session;
    ASSERT_FALSE(cases::InsertNewCase(session, c, lp).has_value());
    session.tDodajSprawe()->commit();

    const QStringList all = record(lp);
    // Every row of the case is an addition; only the fields it fills.
    for (const QString &r : all)
        EXPECT_TRUE(r.section(u'|', 1, 1) == u"dodanie"_s) << r.toStdString();
    EXPECT_TRUE(all.contains(u"SPRAWY|dodanie|ZO|<NULL>|7/24"_s));
    EXPECT_TRUE(all.contains(u"SPRAWY|dodanie|Pozwany|<NULL>|Żółw Sp. z o.o."_s));
    EXPECT_TRUE(all.contains(u"SPRAWY|dodanie|Wartosc_sprawy|<NULL>|1500.00"_s));
    EXPECT_FALSE(all.join(u'\n').contains(u"Sygnatura1"_s));
    EXPECT_EQ(record(lp, u"TERMINY"_s),
              QStringList({u"TERMINY|dodanie|Data|<NULL>|2024-05-06"_s, u"TERMINY|dodanie|Notka|<NULL>|rozprawa"_s}));
    EXPECT_EQ(record(lp, u"HISTORIA_AKT"_s).size(), 2);
    EXPECT_EQ(record(lp, u"KOSZTY"_s).size(), 3);
    EXPECT_EQ(record(lp, u"WYNAGRODZENIE"_s), QStringList({u"WYNAGRODZENIE|dodanie|Kwota|<NULL>|1000.00"_s}));
    EXPECT_EQ(record(lp, u"POWODS"_s).size(), 2);
    EXPECT_EQ(record(lp, u"POZWANI"_s), QStringList({u"POZWANI|dodanie|Nazwa|<NULL>|Żółw Sp. z o.o."_s}));
    // The ruling as its length and digest, never its text.
    const QStringList rulings = record(lp, u"SZCZEGOLY"_s);
    ASSERT_EQ(rulings.size(), 1);
    EXPECT_TRUE(rulings[0].startsWith(u"SZCZEGOLY|dodanie|Orzeczenia|<NULL>|długość 13, skrót "_s))
        << rulings[0].toStdString();
    EXPECT_FALSE(value(u"SELECT COUNT(*) FROM Historia_zmian WHERE Po LIKE '%wyrok%'"_s) != u"0"_s);

    // When, who, from where, which row: the same for every row of the change.
    const QList<QStringList> who = rows(u"SELECT DISTINCT Kto, Adres, Host, CAST(Kiedy AS DATE) FROM Historia_zmian"_s);
    ASSERT_EQ(who.size(), 1);
    EXPECT_EQ(who[0][0], store::SystemLogin().toUpper());
    EXPECT_EQ(who[0][1], u"<NULL>"_s); // made where the file lies
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM Historia_zmian H JOIN Terminy T ON T.Lp = H.Lp_wiersza"
                    u" WHERE H.Tabela = 'TERMINY'"_s),
              u"2"_s);
}

// A change records the fields it changed, each before and after; a change
// that changes nothing records nothing; a delete records what the row held.
TEST_F(History, ChangesAndDeletes)
{
    const QString lp = insertCase({.sygnatura1 = u"I C 1/24"_s});
    exec(u"INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, %1, '2024-05-06', 'rozprawa')"_s.arg(lp));
    exec(u"DELETE FROM Historia_zmian"_s);

    struct Step {
        const char *what;
        QString statement;
        QStringList recorded;
    } steps[] = {
        {"two fields of the case",
         u"UPDATE Sprawy SET Sygnatura1 = 'I C 2/24', Wartosc_sprawy = 12.5, Rejon = Rejon WHERE Lp = %1"_s.arg(lp),
         {u"SPRAWY|zmiana|Wartosc_sprawy|<NULL>|12.50"_s, u"SPRAWY|zmiana|Sygnatura1|I C 1/24|I C 2/24"_s}},
        {"a field emptied",
         u"UPDATE Terminy SET Notka = NULL WHERE Lp = 1"_s,
         {u"TERMINY|zmiana|Notka|rozprawa|<NULL>"_s}},
        {"nothing changed", u"UPDATE Sprawy SET Powod = Powod WHERE Lp = %1"_s.arg(lp), {}},
        {"an entry deleted", u"DELETE FROM Terminy WHERE Lp = 1"_s, {u"TERMINY|usunięcie|Data|2024-05-06|<NULL>"_s}},
        {"a row without fields added and deleted",
         u"INSERT INTO Szczegoly (Lp_Sprawy) VALUES (%1)"_s.arg(lp),
         {u"SZCZEGOLY|dodanie|<NULL>|<NULL>|<NULL>"_s}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        exec(s.statement);
        EXPECT_EQ(record(lp), s.recorded);
        exec(u"DELETE FROM Historia_zmian"_s);
    }
    // A change the transaction takes back leaves no record either.
    {
        sql::Transaction t(&DM->Connection());
        sql::Query q(&DM->Connection(), &t);
        q.setSql({u"UPDATE Sprawy SET ZO = 'X/99' WHERE Lp = %1"_s.arg(lp)});
        q.execute();
        t.rollback();
    }
    EXPECT_EQ(count(u"Historia_zmian"_s), 0);
    exec(u"DELETE FROM Sprawy WHERE Lp = %1"_s.arg(lp));
    EXPECT_TRUE(record(lp).contains(u"SPRAWY|usunięcie|Sygnatura1|I C 2/24|<NULL>"_s));
}

TEST_F(History, ARulingChangeRecordsLengthAndDigest)
{
    const QString lp = insertCase({});
    QByteArray ruling(100000, 'x');
    ruling.replace(0, 20, "{\\rtf1 Sąd orzeka: ");
    for (const QByteArray &text :
         {QByteArray("{\\rtf1 wyrok zaoczny}"), ruling, QByteArray("{\\rtf1 wyrok zaoczny}")}) {
        sql::Transaction t(&DM->Connection());
        sql::Query q(&DM->Connection(), &t);
        q.setSql({u"UPDATE OR INSERT INTO Szczegoly (Lp_Sprawy, Orzeczenia) VALUES (:Lp, :O) MATCHING (Lp_Sprawy)"_s});
        q.setParam(u"Lp"_s, lp);
        q.setParamBlob(u"O"_s, text);
        q.execute();
        t.commit();
    }
    const QList<QStringList> r = rows(u"SELECT Rodzaj, Przed, Po FROM Historia_zmian WHERE Tabela = 'SZCZEGOLY'"
                                      u" AND Pole = 'Orzeczenia' ORDER BY Lp"_s);
    ASSERT_EQ(r.size(), 3);
    const QString shortDigest =
        value(u"SELECT HASH(CAST('{\\rtf1 wyrok zaoczny}' AS BLOB SUB_TYPE 0)) FROM RDB$DATABASE"_s);
    EXPECT_EQ(r[0], QStringList({u"dodanie"_s, u"<NULL>"_s, digestText("{\\rtf1 wyrok zaoczny}", shortDigest)}));
    EXPECT_EQ(r[1][0], u"zmiana"_s);
    EXPECT_EQ(r[1][1], r[0][2]);
    EXPECT_TRUE(r[1][2].startsWith(u"długość %1, skrót "_s.arg(ruling.size()))) << r[1][2].toStdString();
    EXPECT_NE(r[1][2], r[0][2]);
    // Back to the first text: the same digest as at first.
    EXPECT_EQ(r[2], QStringList({u"zmiana"_s, r[1][2], r[0][2]}));
}

// A change made with isql-fb, by another user, is recorded in that user's name.
TEST_F(History, AChangeMadeWithIsqlIsRecorded)
{
    const QString lp = insertCase({});
    exec(u"GRANT SELECT, UPDATE ON Sprawy TO USER KOWALSKA"_s);
    const QString out =
        isql(u"kowalska"_s, u"UPDATE Sprawy SET Adres = 'ul. Krótka 2' WHERE Lp = %1;\nCOMMIT;\n"_s.arg(lp));
    EXPECT_FALSE(out.contains(u"Statement failed"_s)) << out.toStdString();
    EXPECT_EQ(
        rows(
            u"SELECT Kto, Rodzaj, Pole, Przed, Po FROM Historia_zmian WHERE Lp_Sprawy = %1 AND Rodzaj = 'zmiana'"_s.arg(
                lp)),
        QList<QStringList>({{u"KOWALSKA"_s, u"zmiana"_s, u"Adres"_s, u"ul. Długa 1"_s, u"ul. Krótka 2"_s}}));
}

// Only the table's owner changes or deletes its rows; another user, even an
// administrator of the file, is refused with the record's own message.
TEST_F(History, OnlyTheOwnerAltersTheRecord)
{
    insertCase({});
    const int recorded = count(u"Historia_zmian"_s);
    ASSERT_GT(recorded, 0);
    EXPECT_EQ(value(u"SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HISTORIA_ZMIAN'"_s),
              store::SystemLogin().toUpper());
    exec(u"GRANT SELECT, UPDATE, DELETE ON Historia_zmian TO USER INNY"_s);
    for (const QString &user : {u"SYSDBA"_s, u"inny"_s}) {
        SCOPED_TRACE(user.toStdString());
        const QString out =
            isql(user, u"UPDATE Historia_zmian SET Kto = 'ktos';\nDELETE FROM Historia_zmian;\nCOMMIT;\n"_s);
        EXPECT_EQ(out.count(u"E_HISTORIA_ZMIAN"_s), 2) << out.toStdString();
        EXPECT_EQ(count(u"Historia_zmian"_s), recorded);
    }
    // As the program shows the refusal.
    {
        sql::Connection other;
        other.setDatabaseName(path);
        other.setParams({u"user_name=inny"_s, u"lc_ctype=WIN1250"_s});
        other.open();
        sql::Transaction t(&other);
        sql::Query q(&other, &t);
        q.setSql({u"DELETE FROM Historia_zmian"_s});
        try {
            q.execute();
            ADD_FAILURE() << "the delete was not refused";
        } catch (const sql::Error &e) {
            EXPECT_TRUE(e.message().contains(u"Historię zmian może zmieniać lub usuwać tylko właściciel bazy."_s))
                << e.message().toStdString();
        }
        t.rollback();
    }
    EXPECT_EQ(count(u"Historia_zmian"_s), recorded);
    // The owner may.
    exec(u"DELETE FROM Historia_zmian"_s);
    EXPECT_EQ(count(u"Historia_zmian"_s), 0);
}

// A register made without the record gains it, part by part, at every
// preparation; one that has it all is left as it is.
TEST_F(History, ARegisterGainsTheRecordAndItsMissingParts)
{
    auto gap = [] {
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        return cases::ChangeHistoryGap(DM->Connection(), t);
    };
    EXPECT_EQ(gap(), QString());
    EXPECT_EQ(cases::PrepareChangeHistory(DM->Connection(), TDM::TransactionParams()), 0);

    exec(u"DROP TRIGGER TR_KOSZTY_HISTORIA"_s);
    exec(u"ALTER TRIGGER TR_POWODS_HISTORIA INACTIVE"_s);
    EXPECT_EQ(gap(),
              u"Zmiany w obszarach: Powodowie, Koszty nie są teraz zapisywane w historii. Zapis zostanie "
              u"uzupełniony przy najbliższym uruchomieniu programu przez osobę, która może zmieniać budowę bazy."_s);
    // The dropped trigger and its two grants, which went with it.
    EXPECT_EQ(cases::PrepareChangeHistory(DM->Connection(), TDM::TransactionParams()), 3);
    exec(u"ALTER TRIGGER TR_POWODS_HISTORIA ACTIVE"_s);
    EXPECT_EQ(gap(), QString());
}

TEST(HistoryPreparation, AnOlderRegisterGainsItOnceAndAUserWithoutRightsWorksWithout)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    DM = new TDM(nullptr, path);
    ASSERT_TRUE(DM->Connection().connected());
    {
        sql::Transaction t(&DM->Connection());
        EXPECT_TRUE(
            cases::ChangeHistoryGap(DM->Connection(), t).startsWith(u"Ta baza nie ma jeszcze historii zmian."_s));
    }
    // 1 table, generator, exception, 2 indexes, guard and its grant, 8 x (trigger and 2 grants).
    EXPECT_EQ(cases::PrepareChangeHistory(DM->Connection(), TDM::TransactionParams()), 31);
    EXPECT_EQ(cases::PrepareChangeHistory(DM->Connection(), TDM::TransactionParams()), 0);
    delete DM;
    DM = nullptr;

    // A user who may only read: nothing made, the register opens, the record says why.
    const QString older = testsupport::createDatabase(dir.path(), u"starsza.gdb"_s);
    {
        sql::Connection owner;
        owner.setDatabaseName(older);
        owner.setParams({u"user_name=SYSDBA"_s, u"lc_ctype=WIN1250"_s});
        owner.open();
        sql::Transaction t(&owner);
        sql::Query q(&owner, &t);
        for (const char *table :
             {"Sprawy", "Terminy", "Historia_akt", "Koszty", "Wynagrodzenie", "Powods", "Pozwani", "Szczegoly"}) {
            q.setSql({u"GRANT SELECT ON %1 TO USER CZYTELNIK"_s.arg(QLatin1String(table))});
            q.execute();
        }
        t.commit();
    }
    sql::Connection reader;
    reader.setDatabaseName(older);
    reader.setParams({u"user_name=czytelnik"_s, u"lc_ctype=WIN1250"_s});
    reader.open();
    EXPECT_THROW(cases::PrepareChangeHistory(reader, TDM::TransactionParams()), sql::Error);
    cases::ChangeHistory history(reader);
    history.LoadCase(u"1"_s);
    EXPECT_TRUE(history.Gap().startsWith(u"Ta baza nie ma jeszcze historii zmian."_s));
    EXPECT_EQ(history.Rows().recordCount(), 0);
    EXPECT_EQ(history.Rows().fieldIndex(u"Obszar"_s), 4);
}

// The register on this machine is opened in the system login's name; a file
// made in another name (as older versions made every file) gives that login
// the file's administrator role once, and the program works in it as before.
TEST(HistoryPreparation, TheRegisterOnThisMachineIsOpenedInTheSystemLoginsName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sysdba.gdb"_s);
    sql::Connection::createDatabase(path, testsupport::schema(), false); // as older versions made it
    auto roleGrants = [&] {
        sql::Connection administrator;
        administrator.setDatabaseName(path);
        administrator.setParams({u"user_name=SYSDBA"_s, u"lc_ctype=WIN1250"_s});
        administrator.open();
        return testsupport::rows(administrator,
                                 u"SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME ="
                                 u" 'RDB$ADMIN' AND RDB$USER = '%1'"_s.arg(store::SystemLogin().toUpper()))
            .value(0)
            .value(0);
    };
    EXPECT_EQ(roleGrants(), u"0"_s);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        {
            TDM dm(nullptr, path);
            ASSERT_TRUE(dm.Connection().connected());
            EXPECT_EQ(testsupport::rows(dm.Connection(), u"SELECT CURRENT_USER, CURRENT_ROLE, COUNT(*) FROM Sprawy"_s),
                      QList<QStringList>({{store::SystemLogin().toUpper(), u"RDB$ADMIN"_s, u"0"_s}}));
            EXPECT_EQ(cases::PrepareChangeHistory(dm.Connection(), TDM::TransactionParams()), opening == 0 ? 31 : 0);
        }
        EXPECT_EQ(roleGrants(), u"1"_s);
    }
}

// On an office's server: each person's change is recorded in their own
// name, with the desk's address; a person may read the record, may not add
// to it, and, even granted the right to change or delete its rows, is
// refused by the record's own rule; its owner is not.
class OfficeHistory : public testsupport::ServerDbTest {
protected:
    void SetUp() override
    {
        ServerDbTest::SetUp();
        owner_ = &connect();
        ASSERT_GT(cases::PrepareChangeHistory(*owner_, TDM::TransactionParams()), 0);
        for (const QString &user : {u"anowak"_s, u"zuchwaly"_s})
            server().createUser(user, u"Haslo-123"_s);
        commit(*owner_,
               {u"GRANT SELECT, INSERT, UPDATE, DELETE ON Sprawy TO USER ANOWAK"_s,
                u"GRANT SELECT ON Historia_zmian TO USER ANOWAK"_s,
                u"GRANT SELECT, UPDATE, DELETE ON Historia_zmian TO USER ZUCHWALY"_s});
    }
    // The statement run by the user; empty when it passed, else the
    // database's text.
    QString refusal(sql::Connection &c, const QString &statement)
    {
        auto t = transaction(c);
        try {
            exec(c, *t, statement);
            t->commit();
            return QString();
        } catch (const sql::Error &e) {
            t->rollback();
            return e.message();
        }
    }
    sql::Connection *owner_ = nullptr;
};

TEST_F(OfficeHistory, EachPersonsChangesAreRecordedAndOnlyTheOwnerAltersThem)
{
    sql::Connection &anowak = connect(testsupport::FirebirdServer::params(u"anowak"_s, u"Haslo-123"_s));
    EXPECT_EQ(refusal(anowak, u"INSERT INTO Sprawy (Lp, ZO, Powod) VALUES (1, '1/26', 'Kowalski Jan')"_s), QString());
    EXPECT_EQ(refusal(anowak, u"UPDATE Sprawy SET Powod = 'Kowalska Anna' WHERE Lp = 1"_s), QString());
    auto t = transaction(*owner_);
    sql::Query q(owner_, t.get());
    // The desk's address and port.
    q.setSql(
        {u"SELECT Kto, IIF(Adres STARTING WITH '127.0.0.1/', 'lokalny', Adres), Rodzaj, Pole, Przed, Po FROM Historia_zmian ORDER BY Lp"_s});
    q.open();
    q.fetchAll();
    QStringList got;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << (q.isNull(r, c) ? u"<NULL>"_s : q.text(r, c));
        got << cells.join(u'|');
    }
    t->commit();
    EXPECT_EQ(
        got,
        QStringList({u"ANOWAK|lokalny|dodanie|ZO|<NULL>|1/26"_s, u"ANOWAK|lokalny|dodanie|Powod|<NULL>|Kowalski Jan"_s,
                     u"ANOWAK|lokalny|zmiana|Powod|Kowalski Jan|Kowalska Anna"_s}));

    // Reading is allowed; adding, changing and deleting are not.
    {
        auto r = transaction(anowak);
        EXPECT_EQ(value(anowak, *r, u"SELECT COUNT(*) FROM Historia_zmian"_s), u"3"_s);
        r->commit();
    }
    EXPECT_TRUE(refusal(anowak,
                        u"INSERT INTO Historia_zmian (Lp, Kiedy, Kto, Tabela, Rodzaj) VALUES "
                        u"(100, CURRENT_TIMESTAMP, 'ktos', 'SPRAWY', 'zmiana')"_s)
                    .contains(u"no permission"_s));
    EXPECT_TRUE(refusal(anowak, u"DELETE FROM Historia_zmian"_s).contains(u"no permission"_s));
    sql::Connection &zuchwaly = connect(testsupport::FirebirdServer::params(u"zuchwaly"_s, u"Haslo-123"_s));
    for (const QString &statement : {u"DELETE FROM Historia_zmian"_s, u"UPDATE Historia_zmian SET Po = 'nic'"_s})
        EXPECT_TRUE(
            refusal(zuchwaly, statement).contains(u"Historię zmian może zmieniać lub usuwać tylko właściciel bazy."_s))
            << statement.toStdString();
    // The owner may.
    EXPECT_EQ(refusal(*owner_, u"DELETE FROM Historia_zmian WHERE Pole = 'ZO'"_s), QString());
}

} // namespace
