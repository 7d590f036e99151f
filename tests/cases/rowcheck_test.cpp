// The check against lost updates, between two connections on one server
// database: what a window read, what another desk did since, and what the
// lock then says.

#include "cases/Rowcheck.h"

#include "support/serverfixture.h"

namespace {

// Fixture on a server database where each connect() opens another desk, so one connection can read
// a row while a second commits over it. SetUp seeds the rows the tests read back: Terminy Lp 7,
// Koszty Lp 8 with a NULL date, and the Szczegoly row of case 1.
class RowCheck : public testsupport::ServerDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so connect() and commit() have a database. The seed rows are
        // committed so every later connection sees them.
        ServerDbTest::SetUp();
        commit(
            connect(),
            {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (7, 1, '2006-11-27', 'sala 12')"),
             QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota, Data) VALUES (8, 1, 12.5, NULL)"),
             QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy, Orzeczenia) VALUES (1, 'wyrok')")});
    }
    // The columns and asRead lists pair by position: asRead[i] is the value the window showed for
    // columns[i]. The transaction is passed by address.
    cases::RowState check(sql::Transaction &t, const QString &table, const QString &keyColumn, const QString &key,
                          const QStringList &columns, const QList<QVariant> &asRead)
    {
        return cases::LockRowAsRead(&t, table, keyColumn, key, columns, asRead);
    }
};

TEST_F(RowCheck, WhatAnotherDeskDidSinceTheRowWasRead)
{
    const QStringList terminy = {QStringLiteral("Data"), QStringLiteral("Notka")};
    // These are the values the window holds: the date as ISO text and the note as text. Each case
    // compares the row against them.
    const QList<QVariant> read = {QStringLiteral("2006-11-27"), QStringLiteral("sala 12")};
    struct Case {
        const char *name;
        QStringList other; // committed by the other desk first
        cases::RowState state;
    } const cases[] = {
        {"nothing", {}, cases::RowState::AsRead},
        {"the same values written again",
         {QStringLiteral("UPDATE Terminy SET Notka = 'sala 12' WHERE Lp = 7")},
         cases::RowState::AsRead},
        {"a note changed",
         {QStringLiteral("UPDATE Terminy SET Notka = 'sala 7' WHERE Lp = 7")},
         cases::RowState::Changed},
        {"a date changed",
         {QStringLiteral("UPDATE Terminy SET Data = '2006-11-28' WHERE Lp = 7")},
         cases::RowState::Changed},
        {"removed", {QStringLiteral("DELETE FROM Terminy WHERE Lp = 7")}, cases::RowState::Gone},
    };
    sql::Connection &mine = connect();
    sql::Connection &other = connect();
    // The cases run in order on the same two connections. Each one restores row 7 at its end, so
    // it starts from the seeded row and not from the previous case's change.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh transaction on this desk per case. The row is read inside it before the other
        // desk writes, as the window's list would have read it.
        auto t = transaction(mine);
        // The window's list read the row in its transaction.
        EXPECT_EQ(value(mine, *t, QStringLiteral("SELECT Notka FROM Terminy WHERE Lp = 7")), QStringLiteral("sala 12"));
        // The other desk's statements are committed before the check. The "nothing" case passes an
        // empty list.
        commit(other, c.other);
        // Writing 'sala 12' over 'sala 12' still yields AsRead: the check compares the values, and
        // an update that leaves them equal does not count as a change.
        EXPECT_EQ(check(*t, QStringLiteral("Terminy"), QStringLiteral("Lp"), QStringLiteral("7"), terminy, read),
                  c.state);
        t->rollback();
        // The row is deleted before it is inserted again, so the insert does not collide on Lp 7
        // when the row still exists. After the "removed" case the insert alone brings it back.
        commit(other,
               {QStringLiteral("DELETE FROM Terminy WHERE Lp = 7"),
                QStringLiteral(
                    "INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (7, 1, '2006-11-27', 'sala 12')")});
    }
}

// A NULL reads as an empty text, a number in its shortest form, a blob as
// its bytes.
TEST_F(RowCheck, ValuesAsTheDataLayerGivesThem)
{
    sql::Connection &mine = connect();
    auto t = transaction(mine);
    // Kwota 12.5 is compared as the text "12.5". The NULL Data and the Notka this Koszty row never
    // set are compared against null QStrings.
    EXPECT_EQ(check(*t, QStringLiteral("Koszty"), QStringLiteral("Lp"), QStringLiteral("8"),
                    {QStringLiteral("Kwota"), QStringLiteral("Data"), QStringLiteral("Notka")},
                    {QStringLiteral("12.5"), QString(), QString()}),
              cases::RowState::AsRead);
    // A blob is compared as bytes: Orzeczenia against QByteArray("wyrok"), and the NULL Notatki
    // against an empty QByteArray.
    EXPECT_EQ(check(*t, QStringLiteral("Szczegoly"), QStringLiteral("Lp_Sprawy"), QStringLiteral("1"),
                    {QStringLiteral("Orzeczenia"), QStringLiteral("Notatki")}, {QByteArray("wyrok"), QByteArray()}),
              cases::RowState::AsRead);
    // One extra byte against the stored blob gives Changed, so a longer value is not treated as a
    // match.
    EXPECT_EQ(check(*t, QStringLiteral("Szczegoly"), QStringLiteral("Lp_Sprawy"), QStringLiteral("1"),
                    {QStringLiteral("Orzeczenia")}, {QByteArray("wyrok!")}),
              cases::RowState::Changed);
    t->rollback();
}

// The lock: a row checked as read cannot be changed by another desk until
// this transaction ends; a change another desk holds uncommitted makes the
// check fail at once with the database's text.
TEST_F(RowCheck, TheLockHoldsBothWays)
{
    sql::Connection &mine = connect();
    sql::Connection &other = connect();
    const QStringList columns = {QStringLiteral("Notka")};
    const QList<QVariant> read = {QStringLiteral("sala 12")};

    auto t = transaction(mine);
    // ASSERT, not EXPECT: without this desk's check succeeding, the steps below that depend on its
    // lock would test nothing.
    ASSERT_EQ(check(*t, QStringLiteral("Terminy"), QStringLiteral("Lp"), QStringLiteral("7"), columns, read),
              cases::RowState::AsRead);
    auto o = transaction(other);
    // While this desk's transaction is open, the other desk's update on the same row is refused
    // with sql::Error.
    EXPECT_THROW(exec(other, *o, QStringLiteral("UPDATE Terminy SET Notka = 'x' WHERE Lp = 7")), sql::Error);
    o->rollback();
    // Committing this desk's transaction ends its hold on the row, so the other desk's next update
    // goes through.
    t->commit();

    // The other desk now holds 'sala 7' uncommitted on the row that this desk checks next.
    exec(other, *o, QStringLiteral("UPDATE Terminy SET Notka = 'sala 7' WHERE Lp = 7"));
    try {
        // The check must throw instead of returning Changed or AsRead. Reaching the next line
        // means it returned.
        check(*t, QStringLiteral("Terminy"), QStringLiteral("Lp"), QStringLiteral("7"), columns, read);
        ADD_FAILURE() << "the lock did not fail";
    } catch (const sql::Error &e) {
        // The database's own text is expected in the message; the message is printed if it lacks
        // it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("concurrent update"))) << e.message().toStdString();
    }
    // Rolling back o drops the uncommitted 'sala 7', so no test leaves a changed row behind.
    t->rollback();
    o->rollback();
}

// In these pairs the bool chooses the wording: true gives the sentence about a case (Sprawa),
// false the one about an entry (Wpis). AsRead gives an empty text, with nothing to show.
TEST(RowCheckText, SecondLines)
{
    EXPECT_EQ(cases::RowStateText(cases::RowState::Changed, true),
              QStringLiteral("Sprawa została zmieniona przez innego użytkownika."));
    EXPECT_EQ(cases::RowStateText(cases::RowState::Gone, false),
              QStringLiteral("Wpis został usunięty przez innego użytkownika."));
    EXPECT_EQ(cases::RowStateText(cases::RowState::AsRead, true), QString());
}

} // namespace
