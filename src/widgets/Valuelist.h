#pragma once

// The value lists of the case windows: a list with an editable text whose
// entries are the distinct values of a column of the register.

#include <QString>

class QComboBox;
class QWidget;

namespace sql {
class Query;
}

// A list with an editable text of at most maxLength characters. Long entries
// do not widen it. With dropDownWhileTyping the entries that begin with the
// typed text drop down as the user types; otherwise the text completes
// inline.
QComboBox *ValueList(int maxLength, QWidget *parent, bool dropDownWhileTyping = true);

// Empties the list (entries and text) and adds the value of `column` of
// every row of the one-line statement, in order; empty values only when
// withEmpty. No entry is selected afterwards. The query is closed and
// unprepared before and after; it runs in the transaction it is bound to.
void FillValueList(QComboBox *box, sql::Query *query, const QString &statement, const QString &column, bool withEmpty);

// The entry the list's text selects, -1 when none: the current entry while
// the text reads as it does; otherwise, for a text that is not empty, the
// first entry that reads the same, else the first that does with letter case
// ignored (as choosing from the list would give).
int SelectedEntry(const QComboBox *box);

// Selects the first entry that equals the text exactly (letter case
// significant); no entry and an empty text when none does or when the text
// is empty.
void SelectEntry(QComboBox *box, const QString &text);
