#pragma once

#include "cases/Entries.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace sql {
class Connection;
class Query;
class Transaction;
}

// The conflict-of-interest check: which cases of the register a person or a
// company already appears in, and on which side. The rule that decides
// whether two names are the same party is a pure function of the texts; the
// register's parties are read once and searched in memory, so the list
// follows typing.
namespace cases {

// ---------------------------------------------------------------- the rule

// A text in the form names are compared in: lower case, diacritics removed
// (Łódź and LODZ both become lodz).
QString FoldName(QStringView text);

// The words of a name as they are compared: folded; dots and apostrophes
// dropped ("S.A." is "sa", "O'Brien" is "obrien"); every other character that
// is not a letter or digit separates words (the hyphen of a compound surname,
// quotes, commas, blanks). With dropLegalForms the legal form of a company
// ("Sp. z o.o.", "S.A.", "spółka jawna", "s.c.", ...) and "w likwidacji" are
// taken out wherever they stand, unless nothing else would remain; a form is
// one form however it is written: in full words, abbreviated with or
// without dots and blanks, or mixed ("spółka z o.o.", "sp z oo", "spółka z
// ograniczoną odpowiedzialnością").
QStringList NameWords(QStringView text, bool dropLegalForms);

// What the search compares a party with: the words of its surname (each part
// of a compound one) and of its company name without the legal form, then a
// tab, then the words of its first name; every word preceded by a blank
// (" kowalska nowak\t anna").
QString SearchKey(const PartyEntry &party);

// Whether the typed words (NameWords of the search box, legal forms dropped)
// find a party: every typed word begins some word of the party, and at least
// one begins a word of its surname or company name, so that a first name
// alone finds nobody. No words find nobody.
bool SearchMatches(const QStringList &typed, QStringView searchKey);
// The same from the texts themselves.
bool SearchMatches(QStringView typed, const PartyEntry &party);

// Whether two parties are the same party: two companies when their names
// without the legal form are the same words; two persons when a word of one
// surname is a word of the other (Nowak and Kowalska-Nowak) and, when both
// carry a first name, they share a first name. A company's row that names a
// person (its owner, or the one who signs for it) is that person too.
bool SameParty(const PartyEntry &a, const PartyEntry &b);

// ---------------------------------------------------------------- the register

// The side of a case a party stands on.
enum class Side { Powod, Pozwany };
QString SideText(Side side); // "Powód", "Pozwany"

// A case's signatures that are not empty, joined by ", ".
QString Signatures(const QString &s1, const QString &s2, const QString &s3);

// A range of keys of the parties' word index, both ends included.
struct KeyRange {
    qint64 from, to;
};

// The parties of the register that the conflict window's box finds, with
// what the list shows of their cases, read into a query of its own (on the
// data module's connection, in the default transaction). With the file's
// word index trusted (PartyWordsReady) a search reads only the parties whose
// surname or company name has a word the typed words may begin (their
// prefix keys), and every party noted as changed, and decides by
// SearchMatches; a search that types on reads nothing more. Without it
// every party is read at once and searched in memory through a sorted index
// of the parties' words.
class ConflictRegister {
public:
    ConflictRegister();
    ~ConflictRegister();
    ConflictRegister(const ConflictRegister &) = delete;
    ConflictRegister &operator=(const ConflictRegister &) = delete;

    // Forgets what was read and reads the register's parties anew: at once
    // without the index, at the next search with it. Throws on a database
    // error.
    void Load();
    // Whether searches go through the file's word index.
    bool Indexed() const { return indexed_; }

    // The rows of the query whose party the typed text finds (SearchMatches),
    // by case number, plaintiffs before defendants; each case and side once
    // (its first party found). With the index it may read the query anew.
    // Throws on a database error.
    std::vector<int> Search(QStringView typed);

    // The rows: one per party, with its case's columns (Lp_Sprawy, ZO,
    // ZOLp, Sygnatura1 to 3, Nazwa, Nazwisko, Imie, Druga_strona: the
    // display text of the other side, Rodzaj_sprawy, Data_komornika,
    // Kolejnosc: 1 for a plaintiff, 2 for a defendant, Lp_strony).
    sql::Query *query() const { return query_.get(); }

    // What the list shows of a row.
    enum class Column { Strona, ZO, Nazwa, Sygnatury, DrugaStrona, Rodzaj, Komornik };
    // Strona: "Powód" or "Pozwany"; Nazwa: the party's company, surname and
    // first name; Sygnatury: Signatures; Komornik: "nie", or "tak, " and the
    // day the case went to the bailiff. Empty for a row that is not there.
    QString Text(int row, Column column) const;
    QString CaseLp(int row) const;
    Side SideOf(int row) const;

    // The most the search box takes.
    static constexpr int TypedLimit = 100;

private:
    // Reads the rows of a statement and what searching them needs.
    void takeRows(const QStringList &statement);
    // Reads, through the word index, the parties within the ranges.
    void readIndexed(const std::vector<KeyRange> &ranges);
    // Rows by the list's order, each case and side once.
    std::vector<int> ordered(std::vector<int> rows) const;

    // A word of a party: where it stands in words_, its row, and whether it
    // is a word of the surname or company name (not of the first name).
    struct Entry {
        quint32 offset;
        quint32 length;
        int row;
        bool name;
    };
    std::unique_ptr<sql::Query> query_;
    QString words_;                 // every word, one after another
    std::vector<Entry> entries_;    // sorted by word
    std::vector<int> order_;        // each row's place in the list
    std::vector<qint64> caseSides_; // each row's case and side: Lp_Sprawy * 2 + Kolejnosc
    bool indexed_ = false;
    std::vector<QString> keys_;  // with the index: each row's SearchKey
    std::vector<KeyRange> read_; // with the index: the ranges the rows were read for
    // The search's marks per row (see Search).
    mutable std::vector<quint32> seen_;
    mutable std::vector<int> count_;
    mutable std::vector<unsigned char> name_;
    mutable quint32 generation_ = 0;
};

// ---------------------------------------------------------------- the parties' word index

// The new-case check must not read every party of the register: the file
// keeps, for every plaintiff and defendant, the keys of its names
// (PartyKeys, the conflict window's NamePrefixKeys among them) in the table
// Slowa_stron, indexed by side and key. Triggers on Powods
// and Pozwani write a note into Strony_zmienione for every party inserted,
// changed or deleted, by this program or any other client, so a party whose
// keys are not (yet) right always has a note; the check reads the parties
// that hold a key it seeks (PartyKeysSought) and every party with a note,
// and decides by SameParty as before. The keys bring a superset: a key a
// party no longer has, or two texts with one key, only bring a party the
// rule then turns down.

// The key of a text: 64 bits of FNV-1a over its UTF-16 code units, the same
// on every machine and in every version of the program.
qint64 WordKey(QStringView text);

// The keys the index holds for a party (sorted, each once), of its folded
// words (NameWords): the prefix key (NamePrefixKeys) of each word of its
// surname and company name; "i", a surname word and a first-name word for
// each pair, or "b" and each surname word when it has no first name; "f" and
// its company name's words without the legal form, all of them in one key,
// when that name has more than one word. Keys of texts like
// "i kowalski jan".
std::vector<qint64> PartyKeys(const PartyEntry &party);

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
// search then narrows by SearchMatches. The index keeps prefix keys in a
// column of their own (Prefiks), the other keys in another (Slowo).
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

// ---------------------------------------------------------------- the new case

// A case of the register in which a party of a new case stands on the other
// side.
struct SideConflict {
    QString Lp;
    QString ZO;
    Side ExistingSide; // where the party stands in that case
    QString Sygnatura; // the case's signatures, joined by ", "
    QString Party;     // the party as the register holds it
};

// The cases in which one of the new case's plaintiffs is a defendant, or one
// of its defendants a plaintiff, by SameParty; by case number, each case and
// side once. Reads through qDodajSprawe in tDodajSprawe. Throws on a
// database error.
std::vector<SideConflict> FindSideConflicts(const QVector<PartyEntry> &powody, const QVector<PartyEntry> &pozwani);

// The warning's text: the cases (at most `shown` of them, then the number of the others)
// and the question "Czy mimo to zapisać sprawę?".
QString SideConflictText(const std::vector<SideConflict> &conflicts, int shown = 15);

} // namespace cases
