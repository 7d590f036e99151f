#pragma once

#include "cases/Entries.h"
#include "cases/Partynames.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace sql {
class Connection;
class Transaction;
}

// The index of the names of the register's parties that the database keeps,
// and the keys it holds.
namespace cases {

// A range of keys of the parties' word index, both ends included.
struct KeyRange {
    qint64 from, to;
};

// ---------------------------------------------------------------- the parties' word index

// The new-case check must not read every party of the register: the file
// keeps, for every plaintiff and defendant, the keys of its names
// (PartyKeys, the conflict window's NamePrefixKeys among them) in the table
// Slowa_stron, indexed by key with the side folded in (SideKey). Triggers on Powods
// and Pozwani write a note into Strony_zmienione for every party inserted,
// changed or deleted, by this program or any other client, so a party whose
// keys are not (yet) right always has a note; the check reads the parties
// that hold a key it seeks (PartyKeysSought) and every party with a note,
// and decides by SameParty as before. The keys bring a superset: a key a
// party no longer has, or two texts with one key, only bring a party the
// rule then turns down.

// The key of a text: 64 bits of FNV-1a over its UTF-16 code units with the
// third highest bit cleared, the same on every machine and in every version
// of the program. No text's key is a prefix key (NamePrefixKeys, whose
// three bits below the highest are set), whichever side it is folded for.
qint64 WordKey(QStringView text);

// The keys the index holds for a party (sorted, each once), of its folded
// words (NameWords): the prefix key (NamePrefixKeys) of each word of its
// surname and company name; "i", a surname word and a first-name word for
// each pair, or "b" and each surname word when it has no first name; "f" and
// its company name's words without the legal form, all of them in one key,
// when that name has more than one word. Keys of texts like
// "i kowalski jan".
std::vector<qint64> PartyKeys(const PartyEntry &party);

// A key as the index holds it for a side (the number of the party's table,
// store::PartyTable): the side in its highest bit, a plaintiff's keys not
// negative and a defendant's negative, so that an index of one column
// serves both sides and the prefix keys of one side that a typed word
// begins stay one range. Of a hashed key, one bit less tells texts apart:
// two texts with one key only bring a party the rule then turns down.
qint64 SideKey(int side, qint64 key);
KeyRange SideKeyRange(int side, KeyRange range);

// The keys the check seeks for a new case's party: of its company name ("f",
// or the prefix key of its only word), and of each surname word: its prefix
// key when it has no first name, otherwise "b" and "i" with each first-name
// word. Of two parties that are the same party by SameParty, the keys one
// seeks meet the keys the other has.
std::vector<qint64> PartyKeysSought(const PartyEntry &party);

// The conflict window's box is answered by prefix keys: one for each word
// of a party's surname and company name (NameWords, the legal form
// dropped) that orders as the words do. A word's key holds its first ten
// characters, so the keys of every word a typed word begins lie in one
// range; a word longer than that, or with a character that is no Latin
// letter or digit, falls in a wider range: the range brings a superset the
// search then narrows by SearchMatches. The index keeps them in the same
// columns as the other keys, which never fall in their range (WordKey).
std::vector<qint64> NamePrefixKeys(const PartyEntry &party);
// The range of the prefix keys of every word that a folded word (a word of
// NameWords) begins.
KeyRange PrefixKeyRange(QStringView word);

// Gives the file the index when it has none (its tables, then in one
// transaction the triggers and the keys of every party), or brings the
// noted parties' keys up to date; each step in a transaction of its own with
// the given parameters. Returns how many parties got their keys. Throws on a
// database error (no right to change the file's structure, another client
// holding a row): the check then reads what it needs without the index or
// with more notes, and never misses a party.
// While it makes the index for the whole register (a long task at the first
// start on an older program's file) it tells `progress` how far it has gone,
// in per cent, from 0 up to 100 at the end, the figure never going down:
// after every 256 parties read, and every tenth of a second while the
// engine makes the index's indexes (on connections of its own, one step of
// about half a second each on 100,000 cases), so that a window showing it
// can be repainted meanwhile.
int PreparePartyWords(sql::Connection &connection, const QStringList &transactionParams,
                      const std::function<void(int percent)> &progress = {});

// Whether the check may use the file's index: both triggers there and
// active, and keys of this program's rules whole (the version generator);
// read in the given transaction.
bool PartyWordsReady(sql::Connection &connection, sql::Transaction &transaction);

// A party's keys as the index holds them (sought false) or as the check
// seeks them (sought true): its prefix keys and its other keys, each
// sorted, each once. A surname word, and the name of a company of one
// word, is found by its prefix key (the key the conflict window's box reads
// too): one key serves both.
struct PartyKeySet {
    std::vector<qint64> prefix, other;
};
PartyKeySet KeysOf(const NameParts &w, bool sought);

} // namespace cases
