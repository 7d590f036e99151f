#pragma once

#include "cases/Entries.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

// The rule that decides whether two names are the same party, and whether
// typed words find a party: a pure function of the texts.
namespace cases {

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

// ---------------------------------------------------------------- the rule's pieces

// The folded words of a party's names (NameWords): of its surname, its
// first name, and its company name without the legal form.
struct NameParts {
    QStringList surname;
    QStringList first;
    QStringList company;
};
NameParts NamePartsOf(const PartyEntry &p);

// SameParty of the parties' words.
bool SameNameParts(const NameParts &a, const NameParts &b);

// The search needles of typed words: each word preceded by a blank.
QStringList SearchNeedles(const QStringList &typed);
// SearchMatches of the typed words' needles.
bool NeedlesMatch(const QStringList &needles, QStringView key);

// A name folded with its joiners dropped, its separators kept: every word
// of NameWords stands in it whole.
QString FlatName(QStringView text);

// Texts joined by `glue`, the empty ones (blanks only) left out.
QString JoinPieces(std::initializer_list<QString> pieces, QStringView glue);

} // namespace cases
