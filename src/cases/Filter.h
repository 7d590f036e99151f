#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The filter of the register: its criteria, and the rule that turns them into
// the lines of the case list's statement that follow "from Sprawy".

// The criteria of the last applied filter and where its window stood; the
// register keeps them while the filter is in force, so that the window shows
// them again.
struct TFilterCriteria {
    bool TypADM = false;
    bool TypInne = false;
    bool TypWszystkie = true;
    bool EtapPrzekazane = false;
    bool EtapNie = false;
    bool EtapWszystkie = true;
    QString ZO;
    QString Rodzaj; // the chosen entry's text; empty when none was chosen
    QString Nazwisko;
    QString Imie;
    QString Nazwa;
    QString Adres;
    QString Rejon;
    QString Miejscowosc; // the chosen entry's text; empty when none was chosen
    QString Sygnatura;
    bool TerminWybrany = false;
    QDate Termin;
    int Left = 0;
    int Top = 0;

    bool operator==(const TFilterCriteria &) const = default;
};

namespace cases {

// What the filter's fields hold when "OK" is pressed.
struct FilterInput {
    enum class Type { ADM, Inne, Wszystkie };
    enum class Stage { Przekazane, Nie, Wszystkie };
    Type type = Type::Wszystkie;
    Stage stage = Stage::Wszystkie;
    QString zo, nazwisko, imie, nazwa, adres, rejon, sygnatura;
    // A value list: the chosen entry's text, none when no entry is chosen,
    // and the text the box shows (a text that chose no entry is refused).
    std::optional<QString> rodzaj, miejscowosc;
    QString rodzajText, miejscowoscText;
    std::optional<QDate> termin; // the hearing date, when wanted
};

// The field a refusal names.
enum class FilterField { ZO, Rodzaj, Nazwisko, Imie, Nazwa, Adres, Rejon, Miejscowosc, Sygnatura };

struct FilterRefusal {
    FilterField field;
    QString message; // for the user, as the warning shows it
};

// The text of the filter, or why there is none.
struct FilterWhere {
    QString where; // empty: every case
    std::optional<FilterRefusal> refusal;
    bool ok() const { return !refusal; }
};

// The filter's rule. The WHERE line is built from pieces joined by " AND"
// and a line feed, in this order: type, stage, region, kind, town, hearing
// date, address, signature, case number, first name, company; a surname puts
// a join of the cases to the keys of the cases whose plaintiff or defendant
// bears it on a line before the WHERE line. The address, signature and case
// number match anywhere in the text, the person names at its start, kind,
// town and region exactly.
//
// Checks in this order, the first failing one refused: the region must be a
// whole number within the column's range ("Podany rejon jest
// nieprawidłowy"); a kind or town typed must have chosen an entry ("Rodzaj
// sprawy jest nieprawidłowy", "Miejscowość jest nieprawidłowa"); a typed
// text must hold only characters the database's code page has.
//
// Typed texts go into the statement as literals: apostrophes doubled, and
// in a LIKE pattern the characters %, _ and \ escaped (with "ESCAPE '\'"
// after that pattern), so that every character is matched as itself. The
// text therefore holds the whole filter: whoever copies the statement (the
// printed list of cases) runs exactly the same query, and no parameter has
// to travel with it.
FilterWhere ComposeFilterWhere(const FilterInput &input);

} // namespace cases
