#pragma once

#include "platform/sql/sql.h"
#include "store/Searchindexes.h"

#include <QString>
#include <QStringList>

#include <span>

// The database objects of the parties' word index: its tables, its
// indexes, the triggers that note every change of a party, and the version
// of the keys it holds. The keys themselves are the case layer's
// (cases/Partywords.h).
namespace store {

// A plaintiffs' or defendants' table, its number in the index's tables and
// the trigger that notes its changes.
struct PartyTable {
    const char *table;
    int side;
    const char *trigger; // as the system tables hold it (upper case)
};
inline constexpr PartyTable kPartyTables[] = {{"Powods", 1, "TR_POWODS_SLOWA"}, {"Pozwani", 2, "TR_POZWANI_SLOWA"}};

// The index's tables, made before its triggers, and its indexes, made
// after the keys of a whole register are written (at once faster than row
// by row). A row of Slowa_stron holds a party (Lp_strony, IndexedParty) and
// two of its keys (Klucz1, Klucz2), of either kind (a prefix key and a
// text's key never take the same value: cases::WordKey), the second NULL
// when the party has an odd number of keys: a row costs the engine far more
// than its width (its header and the room kept on the page for its later
// versions), and a person's two keys, its surname's prefix and "i" with its
// first name, then take one row, a company of three words and its "f" key
// two. The side is folded into the party's number and into the keys: an
// index of one column costs the engine less per entry than one of two.
std::span<const SchemaObject> PartyWordsTables();
// By key and by party, made after the keys of a whole register are written.
std::span<const SchemaObject> PartyWordsIndexes();

// A party as the index's rows hold it: a plaintiff by its number, a
// defendant by its number negated.
inline qint64 IndexedParty(const PartyTable &table, qint64 lp)
{
    return table.side == 2 ? -lp : lp;
}
// The index's rows (W) joined to the parties (P) of a side, as a FROM
// clause: "from Slowa_stron W join Powods P on P.Lp = W.Lp_strony".
QString IndexedParties(const PartyTable &table);

// The statement that makes the trigger of a party table.
QString PartyWordsTrigger(const PartyTable &table);

// The version of the keys the index holds, kept in the generator
// G_Slowa_stron_wersja (not transactional: a change is seen by every client
// at once): -1 without its generator; read through `q`.
int StoredPartyWordsVersion(sql::Query &q);
// Sets it in a transaction of its own.
void SetPartyWordsVersion(sql::Connection &connection, const QStringList &params, int version);

// The index's indexes, each made by the engine in one step (about half a
// second each on a register of 100,000 cases): all at once, on connections
// of their own. Throws the first database error.
void MakePartyWordsIndexes(sql::Connection &connection, const QStringList &params);

} // namespace store
