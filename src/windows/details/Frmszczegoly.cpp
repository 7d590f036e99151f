/*
 * Shows one case for editing: its register fields, two stored documents and five lists of dated or
 * amount records, each list opening a sub-window that writes through the shared
 * store::DetailsSession. The constructor builds the controls and FormCreate fills them; the
 * documents and rowAsRead_ are then kept as the baseline that WriteCase compares against, so a
 * change made meanwhile by another desk can be told apart. Applying checks the fields, writes the
 * case in a fresh tSzczegoly transaction, commits the session and rereads the baseline. The lists
 * are reread after each sub-window, each successful apply and each reconnect, and closing goes
 * through done, which closes the session's queries.
 */
#include "Frmszczegoly.h"

#include "widgets/Reconnect.h"

#include "platform/ui/errors.h"
#include "store/Datamodule.h"
#include "store/Detailssession.h"
#include "cases/Statements.h"
#include "details/Frmdaty.h"
#include "details/Frmkwoty.h"
#include "details/Frmosoba.h"
#include "details/Frmterminysprawy.h"
#include "cases/Deadlines.h"
#include "cases/Desk.h"
#include "widgets/Frmnotatkidodaj.h"
#include "widgets/Frmorzeczeniadodaj.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/text/formats.h"
#include "platform/ui/messages.h"
#include "widgets/Changehistorywindow.h"
#include "widgets/Modal.h"
#include "widgets/Names.h"
#include "widgets/Routes.h"
#include "widgets/Velmogrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <memory>

TSzczegoly *Szczegoly = nullptr;

namespace {

// Prefix of the error shown when a stored kind or town is not among the suggestions.
const QString kInconsistent = QStringLiteral("Wystąpiła niespójność w danych - skontaktuj się z producentem\n");

// Selects the first item equal (letter case significant) to the text, an
// empty item for an empty text included; false, with nothing selected, when
// none is.
bool selectExact(QComboBox *box, const QString &text)
{
    // findText gives -1 for no match, and that index clears the selection.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (box->currentIndex() >= 0)
        return true;
    // The edit text is emptied too, so nothing stale shows when no item matches.
    box->clearEditText();
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// The window

TSzczegoly::TSzczegoly(QWidget *owner, store::DetailsSession &session, const QString &lp, const cases::CaseRecord &row)
    : CaseWindow(owner, QStringLiteral("Szczegóły"), QStringLiteral("Więcej")), session_(session), lp_(lp)
{
    // Controls come first: FormCreate fills the grids and edits they create.
    BuildControls();
    rowAsRead_ = row;
    FormCreate(row);
    // Taken after FormCreate has loaded both documents; WriteCase compares against these.
    orzeczeniaAsRead_ = orzeczeniaDoc_;
    notatkiAsRead_ = notatkiDoc_;
    // Connected again after the server was lost: the area transactions went
    // with it, so the lists are read anew; what was typed stays, and is
    // written on the next apply unless another desk changed the case since
    // it was read.
    connect(&reconnect::notifier(), &reconnect::Notifier::reconnected, this, [this] {
        ui::guarded([this] {
            // Each list reopens its query; the deadlines list only when its table was found ready.
            ReloadTerminy();
            ReloadKoszty();
            ReloadWynagrodzenie();
            ReloadHistoria();
            ReloadTerminyProcesowe();
        });
    });
}

void TSzczegoly::BuildControls()
{
    // Builds one grid on a session data source with its own cell drawing and text; a double-click
    // runs the given member, the same one the list's button runs. amounts is true only for Koszty
    // and Wynagrodzenie, where Kwota is normalized and right-aligned.
    auto list = [this](sql::DataSource *source, void (TSzczegoly::*more)(), bool amounts) {
        auto *g = new VelmoGrid(this);
        g->setIndicator(false);
        g->setDataSource(source);
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        g->setSelectionWithoutFocus(false);
        QFont title = g->font();
        title.setBold(true);
        g->setTitleFont(title);
        g->setFocusPolicy(Qt::StrongFocus);
        g->setDefaultDrawing(false);
        g->setDrawCellHandler([this, amounts](VelmoDrawCellEvent &e) { DrawListCell(e, amounts); });
        // The grid pointer is captured so the cell text can look up the column's field by its
        // index.
        g->setCellText([g, amounts](int, int column, const QString &value) {
            return ListCellText(g->column(column).field, value, amounts);
        });
        g->setWheelHandler([g](VelmoWheelEvent &e) { VelmoGridWheel(g, e); });
        connect(g, &VelmoGrid::dblClick, this, [this, more] { ui::guarded([&] { (this->*more)(); }); });
        return g;
    };
    dbgTerminy = list(session_.dsTerminy(), &TSzczegoly::btnTerminyClick, false);
    dbgHistoria = list(session_.dsHistoria(), &TSzczegoly::btnHistoriaClick, false);
    dbgKoszty = list(session_.dsKoszty(), &TSzczegoly::btnKosztClick, true);
    dbgWynagrodzenie = list(session_.dsWynagrodzenie(), &TSzczegoly::btnWynagrodzenieClick, true);
    // Four lists fill the base window's slots; the deadlines list gets its own box and button.
    SetListContent(List::Terminy, dbgTerminy);
    SetListContent(List::Historia, dbgHistoria);
    SetListContent(List::Koszt, dbgKoszty);
    SetListContent(List::Wynagrodzenie, dbgWynagrodzenie);
    dbgTerminyProcesowe_ = list(session_.dsTerminyProcesowe(), &TSzczegoly::btnTerminyProcesoweClick, false);
    btnTerminyProcesowe_ = AddDetailsListBox(QStringLiteral("Terminy procesowe"), dbgTerminyProcesowe_,
                                             "gbTerminyProcesowe", "btnTerminyProcesowe");
    OnClick(btnTerminyProcesowe_, [this] { btnTerminyProcesoweClick(); });
    for (VelmoGrid *g : {dbgKoszty, dbgWynagrodzenie})
        g->setMinimumHeight(100);

    applyButton_ = AddBarButton(QStringLiteral("Zastosuj"));
    printButton_ = AddBarButton(QStringLiteral("Drukuj..."));
    // The case's record of changes; its shortcut is written on the button.
    historyButton_ = AddBarButton(QStringLiteral("Historia zmian... (Ctrl+Shift+H)"));
    // The shortcut clicks the button, so both run the same handler.
    auto *historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), this);
    OnClick(applyButton_, [this] { applyButtonClick(); });
    OnClick(printButton_, [this] { printButtonClick(); });
    OnClick(historyButton_, [this] { historyButtonClick(); });
    connect(historyKey, &QShortcut::activated, historyButton_, &QPushButton::click);
    OnClick(okButton_, [this] { okButtonClick(); });

    SetNamesAndOrder(QStringLiteral("Szczegoly"), {btnTerminyProcesowe_, applyButton_, printButton_, historyButton_},
                     "reOrzeczenia");
    // A person who may only read sees the case; applying is not theirs.
    if (const QString refusal = cases::WriteRefusal(); !refusal.isEmpty())
        for (QPushButton *b : {applyButton_, okButton_}) {
            b->setEnabled(false);
            b->setToolTip(refusal);
        }
    SetObjectNames({{dbgTerminy, "dbgTerminy"},
                    {dbgHistoria, "dbgHistoria"},
                    {dbgKoszty, "dbgKoszty"},
                    {dbgWynagrodzenie, "dbgWynagrodzenie"},
                    {dbgTerminyProcesowe_, "dbgTerminyProcesowe"},
                    {applyButton_, "applyButton"},
                    {printButton_, "printButton"},
                    {historyButton_, "historyButton"}});
}

void TSzczegoly::FormCreate(const cases::CaseRecord &row)
{
    // Dates and numbers are read and written in the fixed forms of ui/formats
    // (2006-11-14, "." as decimal separator) whatever the locale.
    ui::BusyCursor busy;
    // Suggestions are the distinct values already stored in Sprawy.
    FillSuggestions(cbRodzaj, session_.qSzczegoly(), session_.tSzczegoly(),
                    QStringLiteral("Select Distinct Rodzaj_Sprawy from Sprawy order by Rodzaj_Sprawy"),
                    QStringLiteral("Rodzaj_Sprawy"), true);
    FillSuggestions(cbMiejscowosc, session_.qSzczegoly(), session_.tSzczegoly(),
                    QStringLiteral("Select Distinct Miejscowosc from Sprawy order by Miejscowosc"),
                    QStringLiteral("Miejscowosc"), false);

    // Only an exact "T" marks companies.
    powodFirma_ = row.PowodFirma == QLatin1String("T");
    pozwanyFirma_ = row.PozwanyFirma == QLatin1String("T");

    // With no stored date the check box and the date edit stay as they were built.
    if (!row.Data_komornika.isEmpty()) {
        cbKomornik->setChecked(true);
        dtDataKomornika->setEnabled(true);
        dtDataKomornika->setDate(text::parseDate(row.Data_komornika));
    }
    // A stored amount is shown normalized; an empty one stays empty.
    eWartosc->setText(row.Wartosc_Sprawy.isEmpty() ? QString() : NormalizeAmountText(row.Wartosc_Sprawy));

    LoadDocument(QStringLiteral("Orzeczenia"), orzeczeniaDoc_, reOrzeczenia);
    LoadDocument(QStringLiteral("Notatki"), notatkiDoc_, reNotatki);

    // Titles are read as UTF-8 because they carry Polish letters; field names are plain Latin-1.
    auto centred = [](const char *field, const char *title, int width) {
        return VelmoColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, Qt::AlignCenter};
    };
    SetupList(dbgTerminy, QStringLiteral("Select Data, Notka from Terminy"),
              {centred("Data", "Data", 70), centred("Notka", "Uwagi", 124)});
    SetupList(dbgHistoria, QStringLiteral("Select Data, Notka from Historia_akt"),
              {centred("Data", "Data", 70), centred("Notka", "Uwagi", 130)});
    // Columns are bound by field, so their order may differ from the select's, as Kwota and Data
    // do here.
    SetupList(dbgKoszty, QStringLiteral("Select Kwota, Data, Notka from Koszty"),
              {centred("Data", "Data", 70), centred("Kwota", "Kwota", 55), centred("Notka", "Uwagi", 75)});
    SetupList(dbgWynagrodzenie, QStringLiteral("Select Kwota, Data, Notka from Wynagrodzenie"),
              {centred("Data", "Data", 70), centred("Kwota", "Kwota", 55), centred("Notka", "Uwagi", 73)});
    sql::Transaction *deadlines = session_.tTerminyProcesowe();
    // Without the deadlines table the list gets no SQL, only a tooltip; ReloadTerminyProcesowe and
    // OpenDeadlinesWindow check the same flag. Ties in Uplywa are ordered by Lp.
    deadlinesReady_ = cases::DeadlinesReady(*deadlines->connection(), *deadlines);
    if (deadlinesReady_)
        SetupList(
            dbgTerminyProcesowe_, QStringLiteral("Select Uplywa, Czynnosc, Wykonano from Terminy_procesowe"),
            {centred("Uplywa", "Upływa", 66), centred("Czynnosc", "Czynność", 86), centred("Wykonano", "Wykonano", 60)},
            QStringLiteral("Uplywa, Lp"));
    else
        dbgTerminyProcesowe_->setToolTip(cases::DeadlinesMissingText());
}

void TSzczegoly::LoadDocument(const QString &field, QByteArray &document, QTextEdit *pane)
{
    document = cases::ReadCaseDocument(session_, lp_, field);
    ShowDocument(pane, document);
}

void TSzczegoly::SetupList(VelmoGrid *grid, const QString &select, const QList<VelmoColumn> &columns,
                           const QString &order)
{
    // The query keeps the area transaction the session gave it, so the list
    // shows what the sub-windows changed and did not commit yet.
    sql::Query *query = grid->query();
    // The old query is closed before its SQL is replaced; the select then gets the case filter and
    // the order appended, for example ending in order by Uplywa, Lp for the deadlines.
    TDM::CloseQuery(query);
    query->clearSql();
    query->addSql(select);
    query->addSql(QStringLiteral("where Lp_Sprawy = :Lp_sprawy order by ") + order);
    query->setParam(QStringLiteral("Lp_sprawy"), lp_);
    ReloadList(grid);
    grid->clearColumns();
    // The columns are rebuilt from nothing each time the list is set up.
    for (const VelmoColumn &c : columns)
        grid->addColumn(c);
}

void TSzczegoly::ReloadList(VelmoGrid *grid)
{
    ui::BusyCursor busy;
    sql::Query *q = grid->query();
    TDM::CloseQuery(q);
    q->prepare();
    q->open();
    // Every row is fetched, so the grid holds the whole list; the cursor then returns to the first
    // row and the grid is redrawn at once.
    q->fetchAll();
    q->first();
    grid->repaint();
}

void TSzczegoly::ReloadTerminy()
{
    ReloadList(dbgTerminy);
}

void TSzczegoly::ReloadHistoria()
{
    ReloadList(dbgHistoria);
}

void TSzczegoly::ReloadKoszty()
{
    ReloadList(dbgKoszty);
}

void TSzczegoly::ReloadWynagrodzenie()
{
    ReloadList(dbgWynagrodzenie);
}

void TSzczegoly::ReloadTerminyProcesowe()
{
    if (deadlinesReady_)
        ReloadList(dbgTerminyProcesowe_);
}

QString TSzczegoly::ListCellText(const QString &field, const QString &text, bool amounts)
{
    // Only a Kwota field, matched without regard to letter case, in an amount list is normalized,
    // and never an empty one.
    const bool amount = amounts && field.compare(QLatin1String("Kwota"), Qt::CaseInsensitive) == 0;
    return amount && !text.isEmpty() ? NormalizeAmountText(text) : text;
}

QPoint TSzczegoly::ListCellOrigin(const QString &field, const QRect &cell, const QSize &text, bool amounts)
{
    // Integer division truncates toward zero; a text larger than the cell
    // starts at its edge.
    const int y = std::max(0, (cell.height() - text.height()) / 2);
    int x = 2; // the notes: left-aligned, as the grid draws them
    if (field.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0 ||
        field.compare(QLatin1String("Uplywa"), Qt::CaseInsensitive) == 0 ||
        field.compare(QLatin1String("Wykonano"), Qt::CaseInsensitive) == 0)
        x = std::max(0, (cell.width() - text.width()) / 2);
    else if (amounts && field.compare(QLatin1String("Kwota"), Qt::CaseInsensitive) == 0)
        x = std::max(0, cell.width() - text.width() - 2);
    return {cell.left() + x, cell.top() + y};
}

void TSzczegoly::DrawListCell(VelmoDrawCellEvent &e, bool amounts)
{
    QPainter *p = e.painter;
    // Every cell is drawn at 8 points over the painter's current brush.
    QFont font = p->font();
    font.setPointSize(8);
    p->setFont(font);
    p->fillRect(e.rect, p->brush());
    // Metrics are taken for the painter's device so the measured width matches what is drawn.
    const QFontMetrics metrics(font, p->device());
    // A cell without a column definition gets an empty field and so starts at x 2.
    const QString field = e.columnDef ? e.columnDef->field : QString();
    const QString &text = e.text; // the grid's cell text: ListCellText
    const QPoint at = ListCellOrigin(field, e.rect, QSize(metrics.horizontalAdvance(text), metrics.height()), amounts);
    p->save();
    // Clipped so a text wider than the cell does not spill into its neighbours; save and restore
    // keep the clip to this cell.
    p->setClipRect(e.rect, Qt::IntersectClip);
    // drawText takes a baseline, so the ascent is added to the top found above.
    p->drawText(QPoint(at.x(), at.y() + metrics.ascent()), text);
    p->restore();
}

void TSzczegoly::FillFromRow(const cases::CaseRecord &row)
{
    ePowod->setText(row.Powod);
    ePowod->setCursorPosition(0);
    // The display texts as loaded are kept as the initial values TOsoba receives.
    initialPowod_ = ePowod->text();
    ePozwany->setText(row.Pozwany);
    ePozwany->setCursorPosition(0);
    initialPozwany_ = ePozwany->text();
    eZO->setText(row.ZO);
    eRejon->setText(row.Rejon);
    eAdres->setText(row.Adres);
    eSygnatura1->setText(row.Sygnatura1);
    eSygnatura2->setText(row.Sygnatura2);
    eSygnatura3->setText(row.Sygnatura3);
    // An unmatched kind is reported as inconsistent data; an empty kind passes only if an empty
    // item exists.
    if (!selectExact(cbRodzaj, row.Rodzaj_Sprawy))
        ui::error(kInconsistent + QStringLiteral("ERROR: RODZAJ SPRAWY NIEDOSTĘPNY"), this);
    // The town is cleared first, so an empty stored town leaves the box empty without an error.
    cbMiejscowosc->setCurrentIndex(-1);
    cbMiejscowosc->clearEditText();
    if (!row.Miejscowosc.isEmpty() && !selectExact(cbMiejscowosc, row.Miejscowosc))
        ui::error(kInconsistent + QStringLiteral("ERROR: MIEJSCOWOŚĆ NIEDOSTĘPNA"), this);
    // A long kind or town shows from its start.
    for (QComboBox *box : {cbRodzaj, cbMiejscowosc})
        box->lineEdit()->setCursorPosition(0);
}

// ---------------------------------------------------------------------------
// Sub-windows

void TSzczegoly::OpenPersonsWindow(Side side)
{
    // The references bind to the chosen side's members, so the closed handler writes the display
    // text and the company flag straight into them.
    QLineEdit *display = side == Side::Powod ? ePowod : ePozwany;
    bool &firma = side == Side::Powod ? powodFirma_ : pozwanyFirma_;
    const QString &initial = side == Side::Powod ? initialPowod_ : initialPozwany_;
    DialogBounds &bounds = side == Side::Powod ? powodBounds_ : pozwanyBounds_;
    const ListKind kind = side == Side::Powod ? ListKind::Powod : ListKind::Pozwany;
    // Whatever its result, the window hands back the display text and the
    // company flag.
    RunModal<TOsoba>({.create = [&] { return new TOsoba(this, session_, firma, lp_, kind); },
                      .prepare = [&](TOsoba &w) { w.SetDisplayText(display->text(), initial); },
                      .closed =
                          [&](TOsoba &w, int) {
                              display->setText(w.DisplayText());
                              // Cursor at 0 so a long name shows from its start.
                              display->setCursorPosition(0);
                              firma = w.Firma();
                          },
                      .reference = &Osoba,
                      .bounds = &bounds});
}

void TSzczegoly::OpenDatedWindow(DatedKind kind)
{
    DialogBounds &bounds = kind == DatedKind::Terminy ? terminyBounds_ : historiaBounds_;
    const ListKind name = kind == DatedKind::Terminy ? ListKind::Terminy : ListKind::Historia;
    RunModal<TDaty>(
        {.create = [&] { return new TDaty(this, session_, lp_, name); }, .reference = &Daty, .bounds = &bounds});
    // The sub-window wrote through the session's uncommitted area, so the list is reread after it
    // closes.
    if (kind == DatedKind::Terminy)
        ReloadTerminy();
    else
        ReloadHistoria();
}

void TSzczegoly::OpenAmountsWindow(AmountKind kind)
{
    DialogBounds &bounds = kind == AmountKind::Koszty ? kosztBounds_ : wynagrodzenieBounds_;
    const ListKind name = kind == AmountKind::Koszty ? ListKind::Koszty : ListKind::Wynagrodzenie;
    RunModal<TKwoty>(
        {.create = [&] { return new TKwoty(this, session_, lp_, name); }, .reference = &Kwoty, .bounds = &bounds});
    // Reread for the same reason as the dated lists.
    if (kind == AmountKind::Koszty)
        ReloadKoszty();
    else
        ReloadWynagrodzenie();
}

void TSzczegoly::OpenDeadlinesWindow()
{
    // Without the deadlines table no window opens; an information box says why.
    if (!deadlinesReady_) {
        ui::showMessage(
            {cases::DeadlinesMissingText(), QStringLiteral("Informacja"), ui::Icon::Information, ui::Ok, this});
        return;
    }
    RunModal<TTerminySprawy>({.create = [&] { return new TTerminySprawy(this, session_, lp_); },
                              .reference = &TerminySprawy,
                              .bounds = &terminyProcesoweBounds_});
    ReloadTerminyProcesowe();
}

void TSzczegoly::btnTerminyProcesoweClick()
{
    OpenDeadlinesWindow();
}

void TSzczegoly::btnPowodClick()
{
    OpenPersonsWindow(Side::Powod);
}

void TSzczegoly::btnPozwanyClick()
{
    OpenPersonsWindow(Side::Pozwany);
}

void TSzczegoly::btnTerminyClick()
{
    OpenDatedWindow(DatedKind::Terminy);
}

void TSzczegoly::btnHistoriaClick()
{
    OpenDatedWindow(DatedKind::Historia);
}

void TSzczegoly::btnKosztClick()
{
    OpenAmountsWindow(AmountKind::Koszty);
}

void TSzczegoly::btnWynagrodzenieClick()
{
    OpenAmountsWindow(AmountKind::Wynagrodzenie);
}

// The editors always start from the document as loaded or last edited; an
// editor closed other than with OK changes nothing.
void TSzczegoly::btnOrzeczeniaClick()
{
    // EditDocument returns false when the editor was not closed with OK; the edited flag then
    // stays as it was, and once set it makes WriteCase write this document.
    if (!EditDocument<TOrzeczeniaDodaj>(this, orzeczeniaDoc_, true, orzeczeniaBounds_))
        return;
    ShowDocument(reOrzeczenia, orzeczeniaDoc_);
    orzeczeniaEdited_ = true;
}

void TSzczegoly::btnNotatkiClick()
{
    // The same for the notes document.
    if (!EditDocument<TNotatkiDodaj>(this, notatkiDoc_, true, notatkiBounds_))
        return;
    ShowDocument(reNotatki, notatkiDoc_);
    notatkiEdited_ = true;
}

// ---------------------------------------------------------------------------
// Applying

bool TSzczegoly::CheckCaseFields()
{
    // The fields go to RunCaseCheck with a lookup of the case number in the register that leaves
    // this case's own Lp out.
    cases::CaseFields fields;
    fields.ZO = eZO->text();
    fields.Rodzaj = cbRodzaj->currentText();
    fields.Wartosc = eWartosc->text();
    fields.Rejon = eRejon->text();
    // Only another case's number is refused.
    const QString lp = lp_;
    sql::Query *q = session_.qSzczegoly();
    sql::Transaction *t = session_.tSzczegoly();
    return RunCaseCheck(
        fields, [lp, q, t](const QString &zo) { return cases::CaseNumberExists(q, t, zo, lp); }, 3, 9);
}

bool TSzczegoly::ReportWriteFailure(const QString &text)
{
    // The box shows the default cursor itself.
    TDM::CloseQuery(session_.qSzczegoly());
    if (session_.tSzczegoly()->active())
        session_.tSzczegoly()->rollback();
    ui::error(text, this);
    // Returns false so WriteCase can hand it straight back as its own result.
    return false;
}

void TSzczegoly::RereadAsRead()
{
    // The committed row becomes the new baseline, so the next apply compares against what this
    // window wrote; if the row cannot be read the old baseline stays.
    if (const std::optional<cases::CaseRecord> row = cases::ReadCaseRow(session_, lp_))
        rowAsRead_ = *row;
    // Only an edited document was written, so only its baseline moves.
    if (orzeczeniaEdited_)
        orzeczeniaAsRead_ = orzeczeniaDoc_;
    if (notatkiEdited_)
        notatkiAsRead_ = notatkiDoc_;
    // The read ran in tSzczegoly, which is then closed and committed.
    TDM::CloseQuery(session_.qSzczegoly());
    if (session_.tSzczegoly()->active())
        session_.tSzczegoly()->commit();
}

bool TSzczegoly::WriteCase()
{
    cases::CaseWrite w;
    w.Lp = lp_;
    // Every register field goes in by column name; Lp serves as the key and as a row value. The
    // company flags are written as T or N, matching FormCreate, and an unchecked cbKomornik writes
    // an empty Data_komornika.
    w.Row = {
        {QStringLiteral("ZO"), eZO->text()},
        {QStringLiteral("ZOLp"), zolpText_},
        {QStringLiteral("Rejon"), eRejon->text()},
        {QStringLiteral("Powod"), ePowod->text()},
        {QStringLiteral("Pozwany"), ePozwany->text()},
        {QStringLiteral("Adres"), eAdres->text()},
        {QStringLiteral("Miejscowosc"), cbMiejscowosc->currentText()},
        {QStringLiteral("Rodzaj_Sprawy"), cbRodzaj->currentText()},
        {QStringLiteral("Wartosc_Sprawy"), eWartosc->text()},
        {QStringLiteral("Sygnatura1"), eSygnatura1->text()},
        {QStringLiteral("Sygnatura2"), eSygnatura2->text()},
        {QStringLiteral("Sygnatura3"), eSygnatura3->text()},
        {QStringLiteral("Data_komornika"),
         cbKomornik->isChecked() ? text::dateText(dtDataKomornika->date()) : QString()},
        {QStringLiteral("PowodFirma"), powodFirma_ ? QStringLiteral("T") : QStringLiteral("N")},
        {QStringLiteral("PozwanyFirma"), pozwanyFirma_ ? QStringLiteral("T") : QStringLiteral("N")},
        {QStringLiteral("Lp"), lp_},
    };
    // The baselines and edited flags let cases::WriteCase tell this window's changes from another
    // desk's.
    w.RowAsRead = rowAsRead_;
    w.OrzeczeniaEdited = orzeczeniaEdited_;
    w.Orzeczenia = orzeczeniaDoc_;
    w.OrzeczeniaAsRead = orzeczeniaAsRead_;
    w.NotatkiEdited = notatkiEdited_;
    w.Notatki = notatkiDoc_;
    w.NotatkiAsRead = notatkiAsRead_;
    // A returned text is a failure, reported and rolled back by ReportWriteFailure.
    if (std::optional<QString> failure = cases::WriteCase(session_, w))
        return ReportWriteFailure(*failure);
    return true;
}

bool TSzczegoly::ApplyChanges()
{
    ui::BusyCursor busy;
    sql::Transaction *t = session_.tSzczegoly();
    sql::Query *q = session_.qSzczegoly();
    try {
        // The checks read the register too (the number's uniqueness): a
        // server lost there is a save that did not happen as well.
        if (!CheckCaseFields())
            return false;
        // Text the database cannot hold is refused before anything is written.
        if (RefuseUnencodable(CaseFieldTexts()))
            return false;
        // A transaction left open by the checks' reads is committed, so the write starts in a
        // fresh one.
        if (t->active())
            t->commit();
        t->start();
        TDM::CloseQuery(q);
        // On failure the transaction is rolled back and nothing from the sub-windows is committed
        // either.
        if (!WriteCase()) {
            TDM::CloseQuery(q);
            if (t->active())
                t->rollback();
            return false;
        }
        TDM::CloseQuery(q);
        // The window's own transaction first, then the sub-windows' areas.
        session_.Commit();
        // The baseline is reread only after everything has been committed.
        RereadAsRead();
        return true;
    } catch (const std::exception &e) {
        // A server lost anywhere in the checks or the write lands here, and the window's
        // transaction is rolled back.
        try {
            TDM::CloseQuery(q);
            if (t->active())
                t->rollback();
        } catch (const std::exception &) {
            // The first error is the one the user needs to see.
        }
        ui::showFailure(QStringLiteral("Zapisanie danych nie powiodło się."), e);
        return false;
    }
}

void TSzczegoly::applyButtonClick()
{
    // The lists are reread only after a successful apply, to show what the commit left.
    if (!ApplyChanges())
        return;
    ReloadTerminy();
    ReloadKoszty();
    ReloadWynagrodzenie();
    ReloadHistoria();
    ReloadTerminyProcesowe();
}

void TSzczegoly::printButtonClick()
{
    // The case as last applied, in a preview owned by this window.
    Routes().PrintCaseSheet(this, lp_);
}

void TSzczegoly::historyButtonClick()
{
    // What the register holds: changes not yet applied are not in it.
    ChangeHistoryWindow::ShowCase(this, lp_, rowAsRead_.ZO);
}

void TSzczegoly::okButtonClick()
{
    // On failure the dialog stays open, its result set to 0.
    if (ApplyChanges())
        accept();
    else
        setResult(0);
}

void TSzczegoly::done(int result)
{
    // Every way of closing, accept or reject, passes through done, so FormClose runs on each.
    FormClose();
    QDialog::done(result);
}

void TSzczegoly::FormClose()
{
    ui::BusyCursor busy;
    // The session's queries are closed and both documents' bytes released.
    session_.CloseQueries();
    orzeczeniaDoc_.clear();
    notatkiDoc_.clear();
}
