#pragma once

#include "cases/Entries.h"
#include "cases/Partywords.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

namespace sql {
class Query;
}

// The conflict window's list: the register's parties that the typed words
// find, with their cases, searched as the box changes.
namespace cases {

// ---------------------------------------------------------------- the register

// The side of a case a party stands on.
enum class Side { Powod, Pozwany };
QString SideText(Side side); // "Powód", "Pozwany"

// A case's signatures that are not empty, joined by ", ".
QString Signatures(const QString &s1, const QString &s2, const QString &s3);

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

} // namespace cases
