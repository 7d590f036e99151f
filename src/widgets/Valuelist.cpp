/*
 * Builds the editable combo boxes that hold a column's values, and maps between their text and
 * their entries. FillValueList runs a statement through the caller's query and closes and
 * unprepares it on both sides, so the query ends up idle whether the read succeeds or throws.
 * SelectedEntry and SelectEntry turn the edited text into an entry index and back.
 */
#include "Valuelist.h"

#include "platform/sql/sql.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

QComboBox *ValueList(int maxLength, QWidget *parent, bool dropDownWhileTyping)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(12);
    // Long entries of the list must not widen the box beyond its column.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    box->lineEdit()->setMaxLength(maxLength);
    if (dropDownWhileTyping) {
        // The completer reads the box's own model, so entries added later by FillValueList are
        // offered without building a new completer.
        auto *completer = new QCompleter(box->model(), box);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchStartsWith);
        box->setCompleter(completer);
    }
    return box;
}

void FillValueList(QComboBox *box, sql::Query *query, const QString &statement, const QString &column, bool withEmpty)
{
    auto release = [query] {
        query->close();
        query->unprepare();
    };
    // Closing first lets the query be reused even when an earlier statement left it open.
    release();
    query->setSql({statement});
    try {
        query->open();
        box->clear();
        box->clearEditText();
        for (query->first(); !query->eof(); query->next()) {
            const QString text = query->fieldText(column);
            if (withEmpty || !text.isEmpty())
                box->addItem(text);
        }
    } catch (...) {
        // A failing open or read still closes and unprepares the query before the error goes on to
        // the caller. By then the box may hold some of the rows.
        release();
        throw;
    }
    release();
    // Adding the first item made it current, so both the index and the text are cleared.
    box->setCurrentIndex(-1);
    box->clearEditText();
}

int SelectedEntry(const QComboBox *box)
{
    const QString text = box->currentText();
    const int current = box->currentIndex();
    // When the text still reads as the current entry, that entry wins. With two entries that read
    // the same, the current one is kept rather than the first.
    if (current >= 0 && box->itemText(current) == text)
        return current;
    if (text.isEmpty())
        return -1;
    const int exact = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // MatchFixedString compares the whole string with letter case ignored, so "abc" finds "ABC"
    // when no exact match exists.
    return exact >= 0 ? exact : box->findText(text, Qt::MatchFixedString);
}

void SelectEntry(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (box->currentIndex() < 0)
        box->clearEditText();
}
