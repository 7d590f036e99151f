/*
 * Describes the objects of the parties' word index as SchemaObject lists for CreateMissingObjects
 * and builds the SQL that works with them. Two tables and two generators come first, then a
 * trigger per party table from PartyWordsTrigger, and three indexes last, which
 * MakePartyWordsIndexes builds in parallel on connections of their own. IndexedParties and
 * IndexedParty agree on one rule: a defendant's number is stored negated, a plaintiff's as it is.
 * The version of the keys lives in the generator G_Slowa_stron_wersja. StoredPartyWordsVersion
 * reads it through the caller's query, and SetPartyWordsVersion sets it in an upkeep transaction
 * of its own.
 */
#include "Partywordsobjects.h"

#include <future>
#include <vector>

namespace store {

namespace {

// Each entry names the system table and name column where CreateMissingObjects counts the object.
// The names are upper case because that is how the system tables hold unquoted identifiers.
// Strony_zmienione's key Lp is drawn from G_Strony_zmienione by the triggers.
const SchemaObject kIndexTables[] = {
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "SLOWA_STRON",
     "CREATE TABLE Slowa_stron (Lp_strony INTEGER NOT NULL, Klucz1 BIGINT, Klucz2 BIGINT)"},
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "STRONY_ZMIENIONE",
     "CREATE TABLE Strony_zmienione (Lp BIGINT NOT NULL, Strona SMALLINT NOT NULL, Lp_strony INTEGER NOT NULL,"
     " CONSTRAINT PK_Strony_zmienione PRIMARY KEY (Lp))"},
    {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_STRONY_ZMIENIONE", "CREATE GENERATOR G_Strony_zmienione"},
    {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_SLOWA_STRON_WERSJA", "CREATE GENERATOR G_Slowa_stron_wersja"},
};
const SchemaObject kIndexIndexes[] = {
    // By key, the side in it: a search of one side reads none of the
    // other's keys. A key may stand in either column.
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_SLOWA_STRON_KLUCZ1",
     "CREATE INDEX IX_Slowa_stron_klucz1 ON Slowa_stron (Klucz1)"},
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_SLOWA_STRON_KLUCZ2",
     "CREATE INDEX IX_Slowa_stron_klucz2 ON Slowa_stron (Klucz2)"},
    // By party: a changed party's keys are deleted by it.
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_SLOWA_STRON_LP", "CREATE INDEX IX_Slowa_stron_lp ON Slowa_stron (Lp_strony)"},
};

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const SchemaObject> PartyWordsTables()
{
    return kIndexTables;
}

std::span<const SchemaObject> PartyWordsIndexes()
{
    return kIndexIndexes;
}

// Side 2 puts a minus before W.Lp_strony to undo IndexedParty's negation. For Pozwani this gives
// "from Slowa_stron W join Pozwani P on P.Lp = -W.Lp_strony"; for side 1 the second argument is
// empty.
QString IndexedParties(const PartyTable &table)
{
    return QStringLiteral("from Slowa_stron W join %1 P on P.Lp = %2W.Lp_strony")
        .arg(QString::fromLatin1(table.table), table.side == 2 ? QStringLiteral("-") : QString());
}

// COALESCE takes NEW.Lp on insert and update and OLD.Lp on delete, where NEW holds nulls. Unlike
// Slowa_stron, the note keeps the number unnegated and the side in its own column. The first arg
// fills both %1 and the second fills %2.
QString PartyWordsTrigger(const PartyTable &t)
{
    // Every change of a party is noted, whoever makes it; a note only makes
    // the check read the party itself.
    return QStringLiteral("CREATE TRIGGER TR_%1_slowa FOR %1 AFTER INSERT OR UPDATE OR DELETE AS\n"
                          "BEGIN\n"
                          "  INSERT INTO Strony_zmienione (Lp, Strona, Lp_strony)\n"
                          "  VALUES (GEN_ID(G_Strony_zmienione, 1), %2, COALESCE(NEW.Lp, OLD.Lp));\n"
                          "END")
        .arg(QString::fromLatin1(t.table))
        .arg(t.side);
}

// Presence is checked first because GEN_ID on a missing generator would fail the statement; -1
// stands for that case. An increment of 0 reads the value without changing it.
int StoredPartyWordsVersion(sql::Query &q)
{
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_SLOWA_STRON_WERSJA'")});
    q.open();
    const bool present = q.text(0, 0) == QLatin1String("1");
    q.close();
    q.unprepare();
    if (!present)
        return -1;
    q.setSql({QStringLiteral("SELECT GEN_ID(G_Slowa_stron_wersja, 0) FROM RDB$DATABASE")});
    q.open();
    const int version = q.text(0, 0).toInt();
    q.close();
    q.unprepare();
    return version;
}

// The number is written into the statement text, because SET GENERATOR takes a literal.
void SetPartyWordsVersion(sql::Connection &connection, const QStringList &params, int version)
{
    sql::Transaction t(&connection);
    t.setParams(params);
    t.setUpkeep(true);
    sql::Query q(&connection, &t);
    q.setSql({QStringLiteral("SET GENERATOR G_Slowa_stron_wersja TO %1").arg(version)});
    q.execute();
    q.unprepare();
    t.commit();
}

// Each index gets its own connection opened beside the given one, so the engine builds them at the
// same time. The lambdas capture by reference, which holds only because every future is waited for
// before returning.
void MakePartyWordsIndexes(sql::Connection &connection, const QStringList &params)
{
    std::vector<std::future<void>> made;
    for (const SchemaObject &index : kIndexIndexes) {
        made.push_back(std::async(std::launch::async, [&connection, &params, &index] {
            sql::Connection own;
            own.openBeside(connection);
            CreateMissingObjects(own, params, std::span<const SchemaObject>(&index, 1));
            own.close();
        }));
    }
    // Waiting on all before any get lets every task finish and close its connection. Only then
    // does get rethrow the first failure in list order, so no task still uses connection or params
    // once an exception leaves.
    for (std::future<void> &m : made)
        m.wait();
    for (std::future<void> &m : made)
        m.get();
}

} // namespace store
