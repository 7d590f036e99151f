// The new-case window and its dialogs used the way a user uses them: keys
// typed into the real dialogs, their rows and documents handed back to the
// window, shown in its boxes, handed over again on the next opening, and
// stored by the window's "OK".

#include "dialogkeys.h"

#include "widgets/Entrygrid.h"
#include "newcase/Frmhistoriadodaj.h"
#include "newcase/Frmkosztdodaj.h"
#include "widgets/Frmnotatkidodaj.h"
#include "newcase/Frmnowa.h"
#include "widgets/Frmorzeczeniadodaj.h"
#include "newcase/Frmpowoddodaj.h"
#include "newcase/Frmpozwanydodaj.h"
#include "newcase/Frmterminydodaj.h"
#include "newcase/Frmwynagrodzeniedodaj.h"
#include "support/controls.h"
#include "support/dbfixture.h"

#include "store/Datamodule.h"
#include "platform/rtf/rtf.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

using namespace dialogkeys;
using testsupport::Messages;

namespace {

// SetUp sets the clock to this day, but every date below is typed explicitly, so the dialogs'
// fallback to today never reaches the expected rows.
const QDate Today(2006, 11, 27);

// The text of a document with the formats of each stretch, paragraph by
// paragraph: "'Wyrok Sądu ' Arial 10 + 'Okręgowego' Arial 10 b #ff00ff / ...".
// Neighbouring stretches of one format count as one.
QString describe(const QTextDocument &doc)
{
    // Paragraphs are walked in order. Within each one, formats and texts are kept as two parallel
    // lists with one entry per run.
    QStringList paragraphs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QStringList texts, formats;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The fragment's own font is resolved against the document's default font, so a family
            // or size the fragment only inherits still shows; every run of kRuling reads "Arial
            // 10".
            const QFont font = f.font().resolve(doc.defaultFont());
            QString format = font.family() + QLatin1Char(' ') + QString::number(font.pointSizeF());
            if (font.bold())
                format += QStringLiteral(" b");
            if (font.italic())
                format += QStringLiteral(" i");
            if (font.underline())
                format += QStringLiteral(" u");
            if (font.strikeOut())
                format += QStringLiteral(" s");
            // A colour is listed only when the fragment sets a foreground brush, so text in the
            // default colour gets no colour entry.
            if (f.foreground().style() != Qt::NoBrush)
                format += QLatin1Char(' ') + f.foreground().color().name();
            // A fragment with the same description as the run before it is appended to that run,
            // so a stretch split over several fragments of one format still reads as one.
            if (!formats.isEmpty() && formats.last() == format) {
                texts.last() += it.fragment().text();
                continue;
            }
            texts << it.fragment().text();
            formats << format;
        }
        QStringList runs;
        for (qsizetype i = 0; i < texts.size(); ++i)
            runs << QLatin1Char('\'') + texts[i] + QStringLiteral("' ") + formats[i];
        paragraphs << runs.join(QStringLiteral(" + "));
    }
    return paragraphs.join(QStringLiteral(" / "));
}

QString describe(const QByteArray &rtfBytes)
{
    // Reads RTF bytes into a fresh document, so stored bytes and a live preview are compared
    // through the same description.
    QTextDocument doc;
    rtf::read(rtfBytes, doc);
    return describe(doc);
}

// What the rulings typed by editRuling look like.
const QString kRuling = QStringLiteral("'Wyrok Sądu ' Arial 10 + 'Okręgowego' Arial 10 b #ff00ff / "
                                       "'w Łodzi: zażółć gęślą jaźń' Arial 10");

// Types two paragraphs into an open editor and makes one word bold and
// magenta with the buttons, as a user does.
void editRuling(TRichTextEditor &e)
{
    // Keys go to the focused widget, so the editor's text field must hold the focus when the
    // editor opens.
    ASSERT_TRUE(control<QTextEdit>(e, u"textEdit")->hasFocus());
    type(QStringLiteral("Wyrok Sądu Okręgowego"));
    press(Qt::Key_Return);
    type(QStringLiteral("w Łodzi: zażółć gęślą jaźń"));
    // Up then End puts the cursor at the end of the first paragraph. Ctrl+Shift+Left then selects
    // back over its last word, leaving "Wyrok Sądu " unformatted as kRuling's first run.
    press(Qt::Key_Up);
    press(Qt::Key_End);
    press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(control<QTextEdit>(e, u"textEdit")->textCursor().selectedText(), QStringLiteral("Okręgowego"));
    // The buttons act on the selection only: bold first, then the colour, which kRuling records
    // for "Okręgowego" alone.
    QTest::mouseClick(control<QPushButton>(e, u"boldButton"), Qt::LeftButton);   // "Pogrubienie"
    QTest::mouseClick(control<QPushButton>(e, u"colourButton"), Qt::LeftButton); // "Kolor"
}

// Makes a modal window active, so that keys reach the widget with the focus.
template <class Window>
Window *activate(QWidget *window)
{
    // A window of another type, or one that does not become active, gives nullptr, which each
    // caller checks with ASSERT_NE before typing.
    auto *w = qobject_cast<Window *>(window);
    if (!w)
        return nullptr;
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    // One more pump, so focus changes from the activation are handled before the first key.
    testsupport::pump();
    return w;
}

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    // Every click is followed by pump(), so the slots and focus changes it triggers have run
    // before the next step.
    testsupport::pump();
}

// Clicks a cell of an entry grid, as a user moving there with the mouse.
void clickCell(QTableWidget *grid, int row, int col)
{
    // The click lands on the cell's centre in viewport coordinates, where the grid takes its mouse
    // events.
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    testsupport::pump();
}

// Types a new count into "Ilość:".
void typeCount(QLineEdit *count, int n)
{
    // The field is emptied with Backspace from its end instead of by setting its text, so the
    // dialog sees the change as typed keys. Going from "9" to 3 passes through "", which leaves
    // the rows as they were, then "3".
    click(count);
    press(Qt::Key_End);
    while (!count->text().isEmpty())
        press(Qt::Key_Backspace);
    type(QString::number(n));
}

// Types a date into the picker that covers the current date cell: the
// year, month and day sections one after the other.
void typeDate(const TEntryDialog &d, const QDate &date)
{
    ASSERT_TRUE(control<DatePicker>(d, u"dtData")->isVisible());
    ASSERT_TRUE(control<DatePicker>(d, u"dtData")->hasFocus());
    // The date is typed as digits only, so 2006-12-04 becomes "20061204". The picker must end on
    // exactly that date, or the assertion stops the helper.
    type(date.toString(QStringLiteral("yyyyMMdd")));
    ASSERT_EQ(control<DatePicker>(d, u"dtData")->date(), date);
}

// Plaintiffs or defendants: "Firma" ticked when wanted, the count, then
// the rows cell by cell with Enter between the cells.
void typeParties(TPartyDialog &d, bool firma, const QVector<QStringList> &rows)
{
    // The box is clicked only when its state differs, 6 pixels from its left edge at half its
    // height.
    if (firma != control<QCheckBox>(d, u"cbFirma")->isChecked())
        QTest::mouseClick(control<QCheckBox>(d, u"cbFirma"), Qt::LeftButton, {},
                          QPoint(6, control<QCheckBox>(d, u"cbFirma")->height() / 2));
    // The dialog's Firma() must agree with the wanted state before any row is typed.
    ASSERT_EQ(d.Firma(), firma);
    // The count is typed only when it differs, so an unchanged count sends no keys to the field.
    if (d.rowCount() != rows.size())
        typeCount(control<QLineEdit>(d, u"eIlosc"), int(rows.size()));
    ASSERT_EQ(d.rowCount(), rows.size());
    // Into the grid from "Ilość:" with Tab, onto its first cell.
    click(control<QLineEdit>(d, u"eIlosc"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(control<EntryGrid>(d, u"rowsGrid")->hasFocus());
    ASSERT_EQ(control<EntryGrid>(d, u"rowsGrid")->currentRow(), 0);
    ASSERT_EQ(control<EntryGrid>(d, u"rowsGrid")->currentColumn(), 0);
    // Enter after each cell takes the typing on to the next cell, and one Enter also follows the
    // very last cell.
    for (const QStringList &cells : rows)
        for (const QString &cell : cells) {
            type(cell);
            press(Qt::Key_Return);
        }
}

// Hearing dates, file history, costs or fees: each row's date through the
// picker, then the amount (when the dialog has one) and the note, with Enter
// between them. After the last note the focus stays in the grid.
void typeEntries(TEntryDialog &d, const QVector<QStringList> &rows)
{
    // The click on row 0's date cell brings up the picker; from then on, only keys move the
    // current cell.
    clickCell(control<EntryGrid>(d, u"rowsGrid"), 0, TEntryDialog::ColData);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &cells = rows[r];
        typeDate(d, QDate::fromString(cells[0], Qt::ISODate));
        // Enter in the picker writes the date and moves on to the next cell of the same row.
        press(Qt::Key_Return);
        for (int c = 1; c < cells.size(); ++c) {
            type(cells[c]);
            // Enter follows every cell except the last cell of the last row, and Enter in a row's
            // last cell moves to the next row's date and its picker. For two rows of date and note
            // the keys run: date, Enter, note, Enter, date, Enter, note.
            if (c + 1 < cells.size() || r + 1 < rows.size())
                press(Qt::Key_Return);
        }
    }
}

QVector<QStringList> gridRows(const QTableWidget *grid)
{
    QVector<QStringList> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells;
    }
    return rows;
}

// Reads the first columns cells of every row the dialog shows, through Cell instead of the grid's
// items.
QVector<QStringList> dialogRows(const TEntryDialog &d, int columns)
{
    QVector<QStringList> rows;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << d.Cell(r, c);
        rows << cells;
    }
    return rows;
}

// Database-backed fixture. Each test builds its window through open(), which keeps it in w so
// TearDown can destroy it.
class HandoverTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fixed clock, so any date the dialogs default to is 2006-11-27.
        ui::setNow(QDateTime(Today, QTime(9, 30)));
    }

    void TearDown() override
    {
        // The window is destroyed before DbTest's teardown runs.
        w.reset();
        DbTest::TearDown();
    }

    TNowa &open()
    {
        // Each call replaces the previous window and destroys it, so a loop over boxes starts
        // every pass with a fresh, empty case window.
        w = std::make_unique<TNowa>(nullptr);
        EXPECT_TRUE(showActive(w.get()));
        return *w;
    }

    // The case fields a save needs, typed; the parties are set directly.
    void fillValid(TNowa &n)
    {
        // The dialogs have closed by now, so the window is shown and made active again so that
        // typed keys reach it.
        ASSERT_TRUE(showActive(&n)); // back to the window after its dialogs
        // The party rows go in through ChangeRows and the fields' text is set to match, without
        // opening the party dialogs; only eZO and cbRodzaj are typed.
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.PowodEntries = {{QString(), QStringLiteral("Kowalski"), QStringLiteral("Jan")}};
        });
        control<QLineEdit>(n, u"ePowod")->setText(QStringLiteral("Kowalski Jan"));
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.PozwanyEntries = {{QString(), QStringLiteral("Nowak"), QStringLiteral("Anna")}};
        });
        control<QLineEdit>(n, u"ePozwany")->setText(QStringLiteral("Nowak Anna"));
        click(control<QLineEdit>(n, u"eZO"));
        type(QStringLiteral("12/06"));
        click(control<QComboBox>(n, u"cbRodzaj"));
        type(QStringLiteral("Eksmisja"));
    }

    // The stored bytes of a column of the one Szczegoly row; nullopt for NULL.
    std::optional<QByteArray> stored(const QString &column)
    {
        // Reads in a transaction of its own, built with TDM's transaction parameters and committed
        // at the end.
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        sql::Query q(&DM->Connection(), &t);
        // The column name goes straight into the SQL text, so callers pass only fixed column
        // names.
        q.setSql({QStringLiteral("select ") + column + QStringLiteral(" from Szczegoly")});
        q.open();
        q.fetchAll();
        EXPECT_EQ(q.recordCount(), 1);
        std::optional<QByteArray> bytes;
        // Gives nullopt both for a NULL value and when the table does not hold exactly one row;
        // the EXPECT above reports the second case.
        if (q.recordCount() == 1 && !q.isNull(0, 0))
            bytes = q.bytes(0, 0);
        q.close();
        t.commit();
        return bytes;
    }

    std::unique_ptr<TNowa> w;
};

// ---------------------------------------------------------------------------
// The rulings and notes editors

struct EditorBox {
    // The accessors one editor box needs, so a single test body serves both the rulings and the
    // notes editor.
    const char *name;
    std::function<void(TNowa &)> open;
    std::function<const QByteArray &(TNowa &)> doc;
    std::function<bool(TNowa &)> confirmed;
    std::function<QTextEdit *(TNowa &)> preview;
    std::function<const DialogBounds &(TNowa &)> bounds;
    std::function<bool(QWidget *)> isEditor;
};

// Index 0 is the rulings editor and index 1 the notes editor; the empty-document test picks them
// by these positions.
const EditorBox kEditors[] = {
    {"rulings", [](TNowa &n) { click(control<QPushButton>(n, u"btnOrzeczenia")); },
     [](TNowa &n) -> const QByteArray & { return n.Rows().OrzeczeniaDoc; },
     [](TNowa &n) -> bool { return n.Rows().OrzeczeniaConfirmed; },
     [](TNowa &n) { return control<QTextEdit>(n, u"reOrzeczenie"); },
     [](TNowa &n) -> const DialogBounds & { return n.OrzeczeniaBounds(); },
     [](QWidget *w) { return qobject_cast<TOrzeczeniaDodaj *>(w) != nullptr; }},
    {"notes", [](TNowa &n) { click(control<QPushButton>(n, u"btnNotatki")); },
     [](TNowa &n) -> const QByteArray & { return n.Rows().NotatkiDoc; },
     [](TNowa &n) -> bool { return n.Rows().NotatkiConfirmed; },
     [](TNowa &n) { return control<QTextEdit>(n, u"reNotatki"); },
     [](TNowa &n) -> const DialogBounds & { return n.NotatkiBounds(); },
     [](QWidget *w) { return qobject_cast<TNotatkiDodaj *>(w) != nullptr; }},
};

TEST_F(HandoverTest, EditorsHandTheirDocumentToThePreviewAndGetItBackOnTheNextOpening)
{
    for (const EditorBox &box : kEditors) {
        SCOPED_TRACE(box.name);
        TNowa &n = open();

        // The first opening: an empty editor centred on the window.
        const QRect moved(40, 30, 640, 520);
        // withModal runs the first function to open the editor and passes the window it opened to
        // the second. Each second function here ends with a button that closes the editor.
        testsupport::withModal([&] { box.open(n); },
                               [&](QWidget *window) {
                                   // First opening: an editor of the box's type, a child of the
                                   // case window, 687×600, with empty text and no busy cursor.
                                   EXPECT_TRUE(box.isEditor(window));
                                   auto *e = activate<TRichTextEditor>(window);
                                   ASSERT_NE(e, nullptr);
                                   EXPECT_FALSE(ui::isBusyCursor());
                                   EXPECT_EQ(e->parentWidget(), &n);
                                   EXPECT_EQ(e->size(), QSize(687, 600));
                                   EXPECT_TRUE(control<QTextEdit>(*e, u"textEdit")->toPlainText().isEmpty());
                                   editRuling(*e);
                                   // The editor is moved before OK, so the bounds the window keeps
                                   // can be told apart from the default position.
                                   e->setGeometry(moved);
                                   click(control<QPushButton>(*e, u"okButton"));
                               });
        // After OK the box is confirmed, its document is RTF that describes as kRuling, and the
        // read-only preview shows that same document.
        EXPECT_TRUE(box.confirmed(n));
        const QByteArray doc = box.doc(n);
        EXPECT_TRUE(rtf::isRtf(doc));
        EXPECT_EQ(describe(doc), kRuling);
        EXPECT_EQ(describe(*box.preview(n)->document()), kRuling) << "the preview shows the document";
        EXPECT_TRUE(box.preview(n)->isReadOnly());
        ASSERT_TRUE(box.bounds(n).has_value());
        EXPECT_EQ(*box.bounds(n), moved);

        // The second opening loads the confirmed document where the editor
        // was; Cancel changes nothing.
        testsupport::withModal([&] { box.open(n); },
                               [&](QWidget *window) {
                                   auto *e = activate<TRichTextEditor>(window);
                                   ASSERT_NE(e, nullptr);
                                   // The second opening starts at the bounds from the first OK,
                                   // with the confirmed document loaded.
                                   EXPECT_EQ(e->Bounds(), moved);
                                   EXPECT_EQ(describe(*control<QTextEdit>(*e, u"textEdit")->document()), kRuling);
                                   control<QTextEdit>(*e, u"textEdit")->setFocus();
                                   press(Qt::Key_End, Qt::ControlModifier);
                                   type(QStringLiteral(" zmiana"));
                                   // Text is typed and the editor moved, then Cancel: the
                                   // document, the preview and the bounds all stay as the first OK
                                   // left them.
                                   e->setGeometry(10, 10, 500, 400);
                                   click(control<QPushButton>(*e, u"cancelButton"));
                               });
        EXPECT_TRUE(box.confirmed(n));
        EXPECT_EQ(box.doc(n), doc);
        EXPECT_EQ(describe(*box.preview(n)->document()), kRuling);
        EXPECT_EQ(*box.bounds(n), moved);

        // Another OK replaces the document and the preview as a whole.
        testsupport::withModal([&] { box.open(n); },
                               [&](QWidget *window) {
                                   auto *e = activate<TRichTextEditor>(window);
                                   ASSERT_NE(e, nullptr);
                                   // Select all and Delete clear both paragraphs and their
                                   // formatting, so the new text comes back as one plain run.
                                   control<QTextEdit>(*e, u"textEdit")->selectAll();
                                   press(Qt::Key_Delete);
                                   type(QStringLiteral("Inna treść"));
                                   click(control<QPushButton>(*e, u"okButton"));
                               });
        EXPECT_EQ(describe(box.doc(n)), QStringLiteral("'Inna treść' Arial 10"));
        EXPECT_EQ(box.preview(n)->toPlainText(), QStringLiteral("Inna treść"));
        // No busy cursor is left behind once the editor has closed.
        EXPECT_FALSE(ui::isBusyCursor());
    }
}

TEST_F(HandoverTest, RulingsEditedInTheEditorReadBackFromTheDatabaseWithTheirFormatting)
{
    TNowa &n = open();
    testsupport::withModal([&] { click(control<QPushButton>(n, u"btnOrzeczenia")); },
                           [&](QWidget *window) {
                               auto *e = activate<TRichTextEditor>(window);
                               ASSERT_NE(e, nullptr);
                               editRuling(*e);
                               click(control<QPushButton>(*e, u"okButton"));
                           });
    // The ruling is confirmed before the case fields are filled, and the notes editor is never
    // opened.
    fillValid(n);
    click(control<QPushButton>(n, u"okButton"));
    ASSERT_EQ(n.result(), int(QDialog::Accepted));

    const std::optional<QByteArray> rulings = stored(QStringLiteral("Orzeczenia"));
    ASSERT_TRUE(rulings.has_value());
    // The stored value is the confirmed RTF byte for byte, and it still describes as kRuling when
    // read back.
    EXPECT_EQ(*rulings, n.Rows().OrzeczeniaDoc) << "stored byte for byte";
    EXPECT_EQ(describe(*rulings), kRuling);
    EXPECT_FALSE(stored(QStringLiteral("Notatki")).has_value()) << "notes never confirmed are NULL";
}

TEST_F(HandoverTest, OnlyAConfirmedEditorStoresADocumentEvenWhenItsTextIsEmpty)
{
    // Never leaves an editor unopened, Cancel opens and cancels it, and OkEmpty confirms it with
    // no text typed.
    enum class Use { Never, Cancel, OkEmpty };
    const struct {
        const char *name;
        Use rulings, notes;
    } cases[] = {
        {"rulings confirmed empty, notes never opened", Use::OkEmpty, Use::Never},
        {"notes confirmed empty, rulings cancelled", Use::Cancel, Use::OkEmpty},
        {"both cancelled", Use::Cancel, Use::Cancel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every pass saves a new case, so the case saved by the pass before is deleted first;
        // stored() expects exactly one Szczegoly row.
        if (count(QStringLiteral("Sprawy")) > 0)
            exec({QStringLiteral("delete from Szczegoly"), QStringLiteral("delete from Powods"),
                  QStringLiteral("delete from Pozwani"), QStringLiteral("delete from Sprawy")});
        TNowa &n = open();
        auto use = [&](const EditorBox &box, Use how) {
            if (how == Use::Never)
                return;
            testsupport::withModal([&] { box.open(n); },
                                   [&](QWidget *window) {
                                       auto *e = activate<TRichTextEditor>(window);
                                       ASSERT_NE(e, nullptr);
                                       click(how == Use::OkEmpty ? control<QPushButton>(*e, u"okButton")
                                                                 : control<QPushButton>(*e, u"cancelButton"));
                                   });
            // Only OK marks the box confirmed; Cancel leaves it as if it had never been opened.
            EXPECT_EQ(box.confirmed(n), how == Use::OkEmpty);
        };
        use(kEditors[0], c.rulings);
        use(kEditors[1], c.notes);
        fillValid(n);
        click(control<QPushButton>(n, u"okButton"));
        ASSERT_EQ(n.result(), int(QDialog::Accepted));

        const std::pair<const char *, Use> columns[] = {{"Orzeczenia", c.rulings}, {"Notatki", c.notes}};
        for (const auto &[column, how] : columns) {
            SCOPED_TRACE(column);
            const std::optional<QByteArray> bytes = stored(QString::fromLatin1(column));
            // Confirmation decides, not text. A box never opened or cancelled stores NULL, while
            // one confirmed empty stores RTF whose text is empty.
            if (how != Use::OkEmpty) {
                EXPECT_FALSE(bytes.has_value());
                continue;
            }
            ASSERT_TRUE(bytes.has_value());
            EXPECT_TRUE(rtf::isRtf(*bytes));
            QTextDocument doc;
            rtf::read(*bytes, doc);
            EXPECT_TRUE(doc.toPlainText().isEmpty());
        }
    }
}

// ---------------------------------------------------------------------------
// The entry dialogs

TEST_F(HandoverTest, TypedEntriesReachTheirBoxAndReopenInTheDialogWhereItWas)
{
    // typed holds the cells as keyed, and shown holds what the summary grid and the reopened
    // dialog show. For amounts the two differ: "75" shows as "75.00", "12,5" as "12.50" and "-250"
    // as "-250.00".
    struct Box {
        const char *name;
        std::function<QPushButton *(TNowa &)> button;
        std::function<QTableWidget *(TNowa &)> grid;
        std::function<const DialogBounds &(TNowa &)> bounds;
        QVector<QStringList> typed; // Data, [Kwota,] Uwagi
        QVector<QStringList> shown; // in the summary grid and on reopening
    };
    const Box boxes[] = {
        {"hearing dates",
         [](TNowa &n) { return control<QPushButton>(n, u"btnTerminy"); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgTerminy"); },
         [](TNowa &n) -> const DialogBounds & { return n.TerminyBounds(); },
         {{QStringLiteral("2006-12-04"), QStringLiteral("sala 12")},
          {QStringLiteral("2007-01-15"), QStringLiteral("świadkowie")}},
         {{QStringLiteral("2006-12-04"), QStringLiteral("sala 12")},
          {QStringLiteral("2007-01-15"), QStringLiteral("świadkowie")}}},
        {"file history",
         [](TNowa &n) { return control<QPushButton>(n, u"btnHistoria"); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgHistoria"); },
         [](TNowa &n) -> const DialogBounds & { return n.HistoriaBounds(); },
         {{QStringLiteral("2006-11-28"), QStringLiteral("pozew złożony")}},
         {{QStringLiteral("2006-11-28"), QStringLiteral("pozew złożony")}}},
        {"costs",
         [](TNowa &n) { return control<QPushButton>(n, u"btnKoszt"); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgKoszt"); },
         [](TNowa &n) -> const DialogBounds & { return n.KosztBounds(); },
         {{QStringLiteral("2006-11-30"), QStringLiteral("75"), QStringLiteral("opłata")},
          {QStringLiteral("2006-12-01"), QStringLiteral("12,5"), QStringLiteral("")}},
         {{QStringLiteral("2006-11-30"), QStringLiteral("75.00"), QStringLiteral("opłata")},
          {QStringLiteral("2006-12-01"), QStringLiteral("12.50"), QStringLiteral("")}}},
        {"fees",
         [](TNowa &n) { return control<QPushButton>(n, u"btnWynagrodzenie"); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgWynagrodzenie"); },
         [](TNowa &n) -> const DialogBounds & { return n.WynagrodzenieBounds(); },
         {{QStringLiteral("2006-12-05"), QStringLiteral("-250"), QStringLiteral("korekta")}},
         {{QStringLiteral("2006-12-05"), QStringLiteral("-250.00"), QStringLiteral("korekta")}}},
    };
    // Each box gets a fresh window from open().
    for (const Box &box : boxes) {
        SCOPED_TRACE(box.name);
        TNowa &n = open();
        // The box's column count: two for date and note, three where an amount sits between them.
        const int columns = int(box.shown.first().size());
        QRect moved;
        testsupport::withModal([&] { click(box.button(n)); },
                               [&](QWidget *window) {
                                   auto *d = activate<TEntryDialog>(window);
                                   ASSERT_NE(d, nullptr);
                                   typeEntries(*d, box.typed);
                                   // Moved 11 right and 7 down from where it opened, so the stored
                                   // bounds must come from the dialog and not from a default.
                                   d->move(d->pos() + QPoint(11, 7));
                                   moved = d->geometry();
                                   click(control<QPushButton>(*d, u"okButton"));
                               });
        // After OK the summary grid shows exactly the shown rows, and the window keeps the
        // dialog's last geometry.
        EXPECT_EQ(gridRows(box.grid(n)), box.shown);
        ASSERT_TRUE(box.bounds(n).has_value());
        EXPECT_EQ(*box.bounds(n), moved);

        // Reopened by a double-click on the grid: the same rows where it was;
        // Cancel keeps the box as it was.
        testsupport::withModal([&] { QTest::mouseDClick(box.grid(n)->viewport(), Qt::LeftButton); },
                               [&](QWidget *window) {
                                   auto *d = activate<TEntryDialog>(window);
                                   ASSERT_NE(d, nullptr);
                                   EXPECT_EQ(d->countText(), QString::number(box.shown.size()));
                                   EXPECT_EQ(dialogRows(*d, columns), box.shown);
                                   EXPECT_EQ(d->Bounds(), moved);
                                   // A note is changed and then cancelled, and the summary grid
                                   // must still show the rows from the first OK.
                                   clickCell(control<EntryGrid>(*d, u"rowsGrid"), 0, d->ColUwagi());
                                   type(QStringLiteral(" zmiana"));
                                   click(control<QPushButton>(*d, u"cancelButton"));
                               });
        EXPECT_EQ(gridRows(box.grid(n)), box.shown);
    }
}

TEST_F(HandoverTest, TypedPartiesReachTheirFieldAndReopenInTheDialogWhereItWas)
{
    struct Side {
        const char *name;
        std::function<QPushButton *(TNowa &)> button;
        std::function<QLineEdit *(TNowa &)> display;
        std::function<const QVector<PartyEntry> &(TNowa &)> entries;
        std::function<bool(TNowa &)> firma;
        std::function<const DialogBounds &(TNowa &)> bounds;
        bool companies;
        QVector<QStringList> typed;
        QString display_text;
        QVector<PartyEntry> expected;
    };
    // The company plaintiffs are typed as three cells per row. The defendant person is typed as
    // two, which come back with an empty first field. The display text joins a row's non-empty
    // parts with spaces and the rows with ", ", so "Zarząd Budynków" shows with no trailing
    // spaces.
    const Side sides[] = {{"company plaintiffs", [](TNowa &n) { return control<QPushButton>(n, u"btnPowod"); },
                           [](TNowa &n) { return control<QLineEdit>(n, u"ePowod"); },
                           [](TNowa & n) -> auto &{return n.Rows().PowodEntries;
}
, [](TNowa &n) -> bool { return n.Rows().PowodFirma; },
    [](TNowa &n) -> const DialogBounds & { return n.PowodBounds(); }, true,
    {{QStringLiteral("Spółdzielnia Mieszkaniowa"), QStringLiteral("Wiśniewski"), QStringLiteral("Łukasz")},
     {QStringLiteral("Zarząd Budynków"), QStringLiteral(""), QStringLiteral("")}},
    QStringLiteral("Spółdzielnia Mieszkaniowa Wiśniewski Łukasz, Zarząd Budynków"),
{
    {QStringLiteral("Spółdzielnia Mieszkaniowa"), QStringLiteral("Wiśniewski"), QStringLiteral("Łukasz")},
    {
        QStringLiteral("Zarząd Budynków"), QStringLiteral(""), QStringLiteral("")
    }
}
}
,
    {"a defendant person", [](TNowa &n) { return control<QPushButton>(n, u"btnPozwany"); },
     [](TNowa &n) { return control<QLineEdit>(n, u"ePozwany"); }, [](TNowa &n) -> auto &{return n.Rows().PozwanyEntries;
}
, [](TNowa &n) -> bool { return n.Rows().PozwanyFirma; },
    [](TNowa &n) -> const DialogBounds & { return n.PozwanyBounds(); }, false,
    {{QStringLiteral("Żółkiewska"), QStringLiteral("Grażyna")}}, QStringLiteral("Żółkiewska Grażyna"),
{
    {
        QString(), QStringLiteral("Żółkiewska"), QStringLiteral("Grażyna")
    }
}
}
,
}
;
for (const Side &side : sides) {
    SCOPED_TRACE(side.name);
    // Each side gets a fresh window from open().
    TNowa &n = open();
    QRect moved;
    testsupport::withModal([&] { click(side.button(n)); },
                           [&](QWidget *window) {
                               auto *d = activate<TPartyDialog>(window);
                               ASSERT_NE(d, nullptr);
                               typeParties(*d, side.companies, side.typed);
                               EXPECT_EQ(d->DisplayText(), side.display_text);
                               // Moved 9 left and 6 down, so the kept bounds differ from where the
                               // dialog opened.
                               d->move(d->pos() + QPoint(-9, 6));
                               moved = d->geometry();
                               click(control<QPushButton>(*d, u"okButton"));
                           });
    EXPECT_EQ(side.display(n)->text(), side.display_text);
    EXPECT_EQ(side.display(n)->cursorPosition(), 0) << "the field shows the text from its start";
    // The window's list holds the rows as typed, with an empty first field for a person, and the
    // Firma flag matches the tick box.
    EXPECT_EQ(side.entries(n), side.expected);
    EXPECT_EQ(side.firma(n), side.companies);
    ASSERT_TRUE(side.bounds(n).has_value());
    EXPECT_EQ(*side.bounds(n), moved);

    // Reopened by a double-click on the field: the same rows in their
    // layout, where it was; Cancel keeps the field and the list.
    testsupport::withModal([&] { QTest::mouseDClick(side.display(n), Qt::LeftButton); },
                           [&](QWidget *window) {
                               auto *d = activate<TPartyDialog>(window);
                               ASSERT_NE(d, nullptr);
                               EXPECT_EQ(d->Firma(), side.companies);
                               EXPECT_EQ(d->countText(), QString::number(side.typed.size()));
                               ASSERT_EQ(d->rowCount(), side.typed.size());
                               for (int r = 0; r < side.typed.size(); ++r)
                                   for (int c = 0; c < side.typed[r].size(); ++c)
                                       EXPECT_EQ(d->Cell(r, c), side.typed[r][c]);
                               EXPECT_EQ(d->DisplayText(), side.display_text);
                               EXPECT_EQ(d->Bounds(), moved);
                               // The cell is clicked first, so the typed x goes into it before
                               // Cancel.
                               clickCell(control<EntryGrid>(*d, u"rowsGrid"), 0, 0);
                               type(QStringLiteral("x"));
                               click(control<QPushButton>(*d, u"cancelButton"));
                           });
    EXPECT_EQ(side.display(n)->text(), side.display_text);
    EXPECT_EQ(side.entries(n), side.expected);
}
}

// One whole case from the keyboard and the mouse to the rows in the database.
TEST_F(HandoverTest, ACaseTypedThroughEveryDialogIsStoredRowByRow)
{
    // One window for the whole case. Every dialog is filled by keys and OK, then the case fields
    // are typed, then the window's own OK is clicked, and the tables are compared row by row.
    TNowa &n = open();
    testsupport::withModal(
        [&] { click(control<QPushButton>(n, u"btnPowod")); },
        [&](QWidget *window) {
            auto *d = activate<TPowodDodaj>(window);
            ASSERT_NE(d, nullptr);
            // Company plaintiffs: first a company alone, then a company with a person; the empty
            // parts stay empty in Powods.
            typeParties(
                *d, true,
                {{QStringLiteral("Spółdzielnia „Żak”"), QStringLiteral(""), QStringLiteral("")},
                 {QStringLiteral("Zarząd Budynków Komunalnych"), QStringLiteral("Nowak"), QStringLiteral("Piotr")}});
            click(control<QPushButton>(*d, u"okButton"));
        });
    testsupport::withModal([&] { click(control<QPushButton>(n, u"btnPozwany")); },
                           [&](QWidget *window) {
                               auto *d = activate<TPozwanyDodaj>(window);
                               ASSERT_NE(d, nullptr);
                               typeParties(*d, false, {{QStringLiteral("Wiśniewska"), QStringLiteral("Małgorzata")}});
                               click(control<QPushButton>(*d, u"okButton"));
                           });
    testsupport::withModal([&] { click(control<QPushButton>(n, u"btnTerminy")); },
                           [&](QWidget *window) {
                               auto *d = activate<TTerminyDodaj>(window);
                               ASSERT_NE(d, nullptr);
                               // The second hearing has no note, but its date still makes it a
                               // row, stored with an empty Notka.
                               typeEntries(*d,
                                           {{QStringLiteral("2006-12-04"), QStringLiteral("pierwsza rozprawa")},
                                            {QStringLiteral("2007-01-15"), QStringLiteral("")},
                                            {QStringLiteral("2007-02-26"), QStringLiteral("ogłoszenie wyroku")}});
                               click(control<QPushButton>(*d, u"okButton"));
                           });
    testsupport::withModal(
        [&] { click(control<QPushButton>(n, u"btnKoszt")); },
        [&](QWidget *window) {
            auto *d = activate<TKosztDodaj>(window);
            ASSERT_NE(d, nullptr);
            // The amounts are typed with a decimal comma and are stored as 17.5 and -250.5 below.
            typeEntries(*d,
                        {{QStringLiteral("2006-11-28"), QStringLiteral("150"), QStringLiteral("wpis sądowy")},
                         {QStringLiteral("2006-12-01"), QStringLiteral("17,5"), QStringLiteral("znaczki")}});
            click(control<QPushButton>(*d, u"okButton"));
        });
    testsupport::withModal(
        [&] { click(control<QPushButton>(n, u"btnWynagrodzenie")); },
        [&](QWidget *window) {
            auto *d = activate<TWynagrodzenieDodaj>(window);
            ASSERT_NE(d, nullptr);
            typeEntries(*d,
                        {{QStringLiteral("2006-12-05"), QStringLiteral("-250,5"), QStringLiteral("zwrot zaliczki")}});
            click(control<QPushButton>(*d, u"okButton"));
        });
    EXPECT_EQ(control<QLineEdit>(n, u"ePowod")->text(),
              QStringLiteral("Spółdzielnia „Żak”, Zarząd Budynków Komunalnych Nowak Piotr"));
    EXPECT_EQ(control<QLineEdit>(n, u"ePozwany")->text(), QStringLiteral("Wiśniewska Małgorzata"));

    // Field and text pairs, typed by clicking into each field in turn; eWartosc is typed with a
    // comma.
    const std::pair<QWidget *, QString> fields[] = {
        {control<QLineEdit>(n, u"eZO"), QStringLiteral("123/06i")},
        {control<QComboBox>(n, u"cbRodzaj"), QStringLiteral("Zapłata")},
        {control<QLineEdit>(n, u"eWartosc"), QStringLiteral("1500,5")},
        {control<QLineEdit>(n, u"eAdres"), QStringLiteral("ul. Piotrkowska 12 m. 3")},
        {control<QLineEdit>(n, u"eRejon"), QStringLiteral("7")},
        {control<QComboBox>(n, u"cbMiejscowosc"), QStringLiteral("Łódź")},
        {control<QLineEdit>(n, u"eSygnatura1"), QStringLiteral("I C 123/06")},
        {control<QLineEdit>(n, u"eSygnatura3"), QStringLiteral("II Ca 45/07")},
    };
    // The dialogs have closed, so the window is made active again before keys go to its fields.
    ASSERT_TRUE(showActive(&n));
    for (const auto &[field, text] : fields) {
        click(field);
        type(text);
    }
    // Ticking cbKomornik enables the date edit; its date is then set directly and stored as
    // Data_komornika.
    click(control<QCheckBox>(n, u"cbKomornik"));
    ASSERT_TRUE(control<QDateEdit>(n, u"dtDataKomornika")->isEnabled());
    control<QDateEdit>(n, u"dtDataKomornika")->setDate(QDate(2007, 3, 1));
    click(control<QPushButton>(n, u"okButton"));
    ASSERT_EQ(n.result(), int(QDialog::Accepted));
    // OK closes the window and leaves the value field reformatted with a point and two decimals.
    EXPECT_FALSE(n.isVisible());
    EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QStringLiteral("1500.50"));
    // The new case's Lp, which every stored row below must carry in Lp_Sprawy.
    const QString lp = n.NewCaseLp();
    ASSERT_FALSE(lp.isEmpty());

    // Sprawy holds the typed fields. Wartosc_sprawy reads back as "1500.5", the company plaintiff
    // side as "T", the person defendant as "N", and the untyped Sygnatura2 as an empty string.
    EXPECT_EQ(rows(QStringLiteral("select Lp, ZO, ZOLp, Rejon, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy, "
                                  "Wartosc_sprawy, Sygnatura1, Sygnatura2, Sygnatura3, PowodFirma, PozwanyFirma, "
                                  "Data_komornika from Sprawy")),
              (QList<QStringList>{{lp, QStringLiteral("123/06i"), QStringLiteral("2060123"), QStringLiteral("7"),
                                   QStringLiteral("Spółdzielnia „Żak”, Zarząd Budynków Komunalnych Nowak Piotr"),
                                   QStringLiteral("Wiśniewska Małgorzata"), QStringLiteral("ul. Piotrkowska 12 m. 3"),
                                   QStringLiteral("Łódź"), QStringLiteral("Zapłata"), QStringLiteral("1500.5"),
                                   QStringLiteral("I C 123/06"), QStringLiteral(""), QStringLiteral("II Ca 45/07"),
                                   QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("2007-03-01")}}));
    // Plaintiff and defendant rows each carry the case's Lp; a company's person fields and a
    // person's Nazwa stay empty.
    EXPECT_EQ(rows(QStringLiteral("select Lp_Sprawy, Nazwa, Nazwisko, Imie from Powods order by Lp")),
              (QList<QStringList>{{lp, QStringLiteral("Spółdzielnia „Żak”"), QStringLiteral(""), QStringLiteral("")},
                                  {lp, QStringLiteral("Zarząd Budynków Komunalnych"), QStringLiteral("Nowak"),
                                   QStringLiteral("Piotr")}}));
    EXPECT_EQ(
        rows(QStringLiteral("select Lp_Sprawy, Nazwa, Nazwisko, Imie from Pozwani")),
        (QList<QStringList>{{lp, QStringLiteral(""), QStringLiteral("Wiśniewska"), QStringLiteral("Małgorzata")}}));
    // Rows ordered by Lp come back in the order they were typed. Amounts read back without
    // trailing zeros, as 150 and 17.5.
    EXPECT_EQ(rows(QStringLiteral("select Lp_Sprawy, Data, Notka from Terminy order by Lp")),
              (QList<QStringList>{{lp, QStringLiteral("2006-12-04"), QStringLiteral("pierwsza rozprawa")},
                                  {lp, QStringLiteral("2007-01-15"), QStringLiteral("")},
                                  {lp, QStringLiteral("2007-02-26"), QStringLiteral("ogłoszenie wyroku")}}));
    EXPECT_EQ(
        rows(QStringLiteral("select Lp_Sprawy, Data, Kwota, Notka from Koszty order by Lp")),
        (QList<QStringList>{{lp, QStringLiteral("2006-11-28"), QStringLiteral("150"), QStringLiteral("wpis sądowy")},
                            {lp, QStringLiteral("2006-12-01"), QStringLiteral("17.5"), QStringLiteral("znaczki")}}));
    EXPECT_EQ(rows(QStringLiteral("select Lp_Sprawy, Data, Kwota, Notka from Wynagrodzenie")),
              (QList<QStringList>{
                  {lp, QStringLiteral("2006-12-05"), QStringLiteral("-250.5"), QStringLiteral("zwrot zaliczki")}}));
    // File history was never opened, so no Historia_akt row exists.
    EXPECT_EQ(count(QStringLiteral("Historia_akt")), 0);
    // The case still gets its one Szczegoly row, with both documents NULL because neither editor
    // was confirmed.
    EXPECT_EQ(rows(QStringLiteral("select Lp_Sprawy, Notatki, Orzeczenia from Szczegoly")),
              (QList<QStringList>{{lp, QStringLiteral("<NULL>"), QStringLiteral("<NULL>")}}));
}

} // namespace
