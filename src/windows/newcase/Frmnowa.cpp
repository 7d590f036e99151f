#include "Frmnowa.h"

#include "platform/ui/errors.h"
#include "store/Datamodule.h"
#include "store/Newcasesession.h"
#include "cases/Casefields.h"
#include "cases/Conflict.h"
#include "cases/Newcase.h"
#include "cases/Statements.h"
#include "newcase/Frmhistoriadodaj.h"
#include "newcase/Frmkosztdodaj.h"
#include "widgets/Frmnotatkidodaj.h"
#include "widgets/Frmorzeczeniadodaj.h"
#include "newcase/Frmpowoddodaj.h"
#include "newcase/Frmpozwanydodaj.h"
#include "newcase/Frmterminydodaj.h"
#include "newcase/Frmwynagrodzeniedodaj.h"
#include "platform/rtf/rtf.h"
#include "platform/sql/sql.h"
#include "platform/text/cp1250.h"
#include "platform/ui/beep.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/text/formats.h"
#include "platform/ui/messages.h"
#include "widgets/Entrygrid.h"
#include "widgets/Modal.h"
#include "widgets/Names.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

TNowa *Nowa = nullptr;

// ---------------------------------------------------------------------------
// The window

TNowa::TNowa(QWidget *owner) : CaseWindow(owner, QStringLiteral("Nowa sprawa"), QStringLiteral("Zmień"))
{
    BuildControls();
    FormCreate();
}

void TNowa::BuildControls()
{
    // The summary grids in the boxes of the shared layout.
    const QStringList dated = {QStringLiteral("Data"), QStringLiteral("Uwagi")};
    const QStringList amounts = {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")};
    sgTerminy = new SummaryGrid(dated, 9, -1, this);
    sgHistoria = new SummaryGrid(dated, 9, -1, this);
    sgKoszt = new SummaryGrid(amounts, 4, 1, this);
    sgWynagrodzenie = new SummaryGrid(amounts, 4, 1, this);
    SetListContent(List::Terminy, sgTerminy);
    SetListContent(List::Historia, sgHistoria);
    SetListContent(List::Koszt, sgKoszt);
    SetListContent(List::Wynagrodzenie, sgWynagrodzenie);
    for (SummaryGrid *g : {sgKoszt, sgWynagrodzenie})
        g->setMinimumHeight(SummaryGrid::RowHeight * 5 + 2 * g->frameWidth());
    reOrzeczenie = reOrzeczenia;

    OnClick(okButton_, [this] { okButtonClick(); });
    auto doubleClick = [this](SummaryGrid *g, void (TNowa::*handler)()) {
        connect(g, &SummaryGrid::changeRequested, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    doubleClick(sgTerminy, &TNowa::btnTerminyClick);
    doubleClick(sgHistoria, &TNowa::btnHistoriaClick);
    doubleClick(sgKoszt, &TNowa::btnKosztClick);
    doubleClick(sgWynagrodzenie, &TNowa::btnWynagrodzenieClick);

    SetNamesAndOrder(QStringLiteral("Nowa"), {}, "reOrzeczenie");
    SetObjectNames({{sgTerminy, "sgTerminy"},
                    {sgKoszt, "sgKoszt"},
                    {sgWynagrodzenie, "sgWynagrodzenie"},
                    {sgHistoria, "sgHistoria"}});
}

void TNowa::FormCreate()
{
    // Dates and numbers are read and written in the fixed forms of ui/formats
    // (2006-11-27, "." as decimal separator) whatever the locale, so there is
    // no process-wide format to set here.
    ui::BusyCursor busy;
    FillSuggestions(cbRodzaj, session_.qDodajSprawe(), session_.tDodajSprawe(),
                    QStringLiteral("Select Distinct Rodzaj_Sprawy from Sprawy order by Rodzaj_Sprawy"),
                    QStringLiteral("Rodzaj_Sprawy"), true);
    FillSuggestions(cbMiejscowosc, session_.qDodajSprawe(), session_.tDodajSprawe(),
                    QStringLiteral("Select Distinct Miejscowosc from Sprawy order by Miejscowosc"),
                    QStringLiteral("Miejscowosc"), false);
}

// ---------------------------------------------------------------------------
// The entry dialogs. Each button creates its dialog anew, hands over the
// window's list (when it is not empty) and the remembered bounds, shows it
// modally and on OK takes the rows back and refreshes its box. On Cancel
// nothing of the window's state changes.

namespace {

// The plaintiff and defendant dialogs: "Firma", the rows, the display text
// and the bounds go in; on OK the rows, the display text, "Firma" and the
// bounds come back.
template <class Dialog>
bool editParties(QWidget *owner, QVector<PartyEntry> &entries, bool &firma, QLineEdit *display, DialogBounds &bounds)
{
    const auto fill = [&](Dialog &d) {
        if (entries.isEmpty())
            return;
        d.setFirma(firma);
        d.setEntries(entries);
        d.setDisplayText(display->text());
        d.setBounds(bounds);
    };
    const auto takeBack = [&](Dialog &d, int result) {
        if (result != QDialog::Accepted)
            return;
        entries = d.Entries();
        display->setText(d.DisplayText());
        display->setCursorPosition(0); // show the display text from its start
        firma = d.Firma();
        bounds = d.Bounds();
    };
    return RunModal<Dialog>({.create = [owner] { return new Dialog(owner); }, .prepare = fill, .closed = takeBack}) ==
        QDialog::Accepted;
}

// The dated and amount dialogs: the rows and the bounds go in and come back.
template <class Dialog, class Entry>
bool editEntries(QWidget *owner, QVector<Entry> &entries, DialogBounds &bounds)
{
    const auto fill = [&](Dialog &d) {
        if (entries.isEmpty())
            return;
        d.setEntries(entries);
        d.setBounds(bounds);
    };
    const auto takeBack = [&](Dialog &d, int result) {
        if (result != QDialog::Accepted)
            return;
        entries = d.Entries();
        bounds = d.Bounds();
    };
    return RunModal<Dialog>({.create = [owner] { return new Dialog(owner); }, .prepare = fill, .closed = takeBack}) ==
        QDialog::Accepted;
}

} // namespace

void TNowa::btnPowodClick()
{
    editParties<TPowodDodaj>(this, collected_.PowodEntries, collected_.PowodFirma, ePowod, powodBounds_);
}

void TNowa::btnPozwanyClick()
{
    editParties<TPozwanyDodaj>(this, collected_.PozwanyEntries, collected_.PozwanyFirma, ePozwany, pozwanyBounds_);
}

void TNowa::btnTerminyClick()
{
    if (editEntries<TTerminyDodaj>(this, collected_.TerminyEntries, terminyBounds_))
        ShowTerminy();
}

void TNowa::btnHistoriaClick()
{
    if (editEntries<THistoriaDodaj>(this, collected_.HistoriaEntries, historiaBounds_))
        ShowHistoria();
}

void TNowa::btnKosztClick()
{
    if (editEntries<TKosztDodaj>(this, collected_.KosztyEntries, kosztBounds_))
        ShowKoszty();
}

void TNowa::btnWynagrodzenieClick()
{
    if (editEntries<TWynagrodzenieDodaj>(this, collected_.WynagrodzenieEntries, wynagrodzenieBounds_))
        ShowWynagrodzenie();
}

// A confirmed document is loaded into the editor, which reopens where it was
// at its last OK; on OK the document counts as confirmed, also when its text
// is empty.
void TNowa::btnOrzeczeniaClick()
{
    if (!EditDocument<TOrzeczeniaDodaj>(this, collected_.OrzeczeniaDoc, collected_.OrzeczeniaConfirmed,
                                        orzeczeniaBounds_))
        return;
    collected_.OrzeczeniaConfirmed = true;
    ShowOrzeczenia();
}

void TNowa::btnNotatkiClick()
{
    if (!EditDocument<TNotatkiDodaj>(this, collected_.NotatkiDoc, collected_.NotatkiConfirmed, notatkiBounds_))
        return;
    collected_.NotatkiConfirmed = true;
    ShowNotatki();
}

void TNowa::ShowTerminy()
{
    QVector<QStringList> rows;
    for (const DatedEntry &e : collected_.TerminyEntries)
        rows.push_back({e.Data, e.Notka});
    sgTerminy->setRows(rows);
}

void TNowa::ShowHistoria()
{
    QVector<QStringList> rows;
    for (const DatedEntry &e : collected_.HistoriaEntries)
        rows.push_back({e.Data, e.Notka});
    sgHistoria->setRows(rows);
}

void TNowa::ShowKoszty()
{
    QVector<QStringList> rows;
    for (const AmountEntry &e : collected_.KosztyEntries)
        rows.push_back({e.Data, e.Kwota, e.Notka});
    sgKoszt->setRows(rows);
}

void TNowa::ShowWynagrodzenie()
{
    QVector<QStringList> rows;
    for (const AmountEntry &e : collected_.WynagrodzenieEntries)
        rows.push_back({e.Data, e.Kwota, e.Notka});
    sgWynagrodzenie->setRows(rows);
}

void TNowa::ShowOrzeczenia()
{
    ShowDocument(reOrzeczenie, collected_.OrzeczeniaDoc);
}

void TNowa::ShowNotatki()
{
    ShowDocument(reNotatki, collected_.NotatkiDoc);
}

// ---------------------------------------------------------------------------
// Validation

bool TNowa::ComputeZOLp(const QString &zo, QString &zolp)
{
    return cases::ComputeZOLp(zo, zolp);
}

bool TNowa::ValidateNewCase()
{
    cases::CaseFields fields;
    fields.HasPowodEntries = !collected_.PowodEntries.isEmpty();
    fields.Powod = ePowod->text();
    fields.HasPozwanyEntries = !collected_.PozwanyEntries.isEmpty();
    fields.Pozwany = ePozwany->text();
    fields.ZO = eZO->text();
    fields.Rodzaj = cbRodzaj->currentText();
    fields.Wartosc = eWartosc->text();
    fields.Rejon = eRejon->text();
    sql::Query *q = session_.qDodajSprawe();
    sql::Transaction *t = session_.tDodajSprawe();
    return RunCaseCheck(
        fields, [q, t](const QString &zo) { return cases::CaseNumberExists(q, t, zo); }, 1, 9);
}

bool TNowa::RefuseUnencodable()
{
    // Every text bound to the statements of the save, with the box it is
    // shown in and where the focus goes.
    std::vector<TextSource> sources = CaseFieldTexts();
    auto dated = [&](const QVector<DatedEntry> &list, const QString &field, QWidget *focus) {
        for (const DatedEntry &e : list)
            sources.push_back({e.Data + e.Notka, field, focus});
    };
    auto amounts = [&](const QVector<AmountEntry> &list, const QString &field, QWidget *focus) {
        for (const AmountEntry &e : list)
            sources.push_back({e.Data + e.Kwota + e.Notka, field, focus});
    };
    dated(collected_.TerminyEntries, QStringLiteral("Terminy rozpraw"), btnTerminy);
    dated(collected_.HistoriaEntries, QStringLiteral("Historia akt"), btnHistoria);
    amounts(collected_.KosztyEntries, QStringLiteral("Koszt prowadzenia sprawy"), btnKoszt);
    amounts(collected_.WynagrodzenieEntries, QStringLiteral("Wynagrodzenie radcy prawnego"), btnWynagrodzenie);
    for (const PartyEntry &e : collected_.PowodEntries)
        sources.push_back({e.Nazwa + e.Nazwisko + e.Imie, QStringLiteral("Powód"), btnPowod});
    for (const PartyEntry &e : collected_.PozwanyEntries)
        sources.push_back({e.Nazwa + e.Nazwisko + e.Imie, QStringLiteral("Pozwany"), btnPozwany});

    return CaseWindow::RefuseUnencodable(sources);
}

// ---------------------------------------------------------------------------
// The save

QString TNowa::NextKey(const QString &generator)
{
    return cases::NextKey(session_.qPobierzLp(), session_.tDodajSprawe(), generator);
}

bool TNowa::SaveNewCase()
{
    cases::NewCase c;
    c.ZO = eZO->text();
    c.ZOLp = zolpText_;
    c.Rejon = eRejon->text();
    c.Powod = ePowod->text();
    c.Pozwany = ePozwany->text();
    c.Adres = eAdres->text();
    c.Miejscowosc = cbMiejscowosc->currentText();
    c.Rodzaj = cbRodzaj->currentText();
    c.Wartosc = eWartosc->text();
    c.Sygnatura1 = eSygnatura1->text();
    c.Sygnatura2 = eSygnatura2->text();
    c.Sygnatura3 = eSygnatura3->text();
    c.PowodFirma = collected_.PowodFirma;
    c.PozwanyFirma = collected_.PozwanyFirma;
    if (cbKomornik->isChecked())
        c.DataKomornika = text::dateText(dtDataKomornika->date());
    c.Terminy = collected_.TerminyEntries;
    c.Historia = collected_.HistoriaEntries;
    c.Koszty = collected_.KosztyEntries;
    c.Wynagrodzenie = collected_.WynagrodzenieEntries;
    c.Powody = collected_.PowodEntries;
    c.Pozwani = collected_.PozwanyEntries;
    c.Notatki = collected_.NotatkiDoc;
    c.Orzeczenia = collected_.OrzeczeniaDoc;

    const std::optional<cases::NewCaseFailure> failure = cases::InsertNewCase(session_, c, newCaseLp_);
    if (!failure)
        return true;
    QWidget *focus = nullptr;
    switch (failure->Step) {
    case cases::NewCaseStep::Sprawy: focus = eZO; break;
    case cases::NewCaseStep::Terminy: focus = btnTerminy; break;
    case cases::NewCaseStep::Historia: focus = btnHistoria; break;
    case cases::NewCaseStep::Koszty: focus = btnKoszt; break;
    case cases::NewCaseStep::Wynagrodzenie: focus = btnWynagrodzenie; break;
    case cases::NewCaseStep::Powody: focus = btnPowod; break;
    case cases::NewCaseStep::Pozwani: focus = btnPozwany; break;
    case cases::NewCaseStep::Szczegoly: focus = btnOrzeczenia; break;
    }
    ui::error(failure->Message, this);
    focus->setFocus();
    return false;
}

void TNowa::okButtonClick()
{
    ui::BusyCursor busy;
    if (!ValidateNewCase()) {
        setResult(0);
        return;
    }
    // Text the database cannot hold is refused before anything is written.
    if (RefuseUnencodable()) {
        setResult(0);
        return;
    }
    // A party of the new case who stands on the other side of a case of the
    // register: the user decides; "Nie" returns to the window as it was.
    const std::vector<cases::SideConflict> conflicts =
        cases::FindSideConflicts(session_, collected_.PowodEntries, collected_.PozwanyEntries);
    if (!conflicts.empty() &&
        ui::showMessage({cases::SideConflictText(conflicts),
                         QStringLiteral("Uwaga"),
                         ui::Icon::Warning,
                         ui::Yes | ui::No,
                         this,
                         {},
                         {},
                         ui::No}) != ui::Yes) {
        setResult(0);
        return;
    }
    SaveInTransaction();
}

void TNowa::SaveInTransaction()
{
    ui::BusyCursor busy;
    sql::Transaction *t = session_.tDodajSprawe();
    sql::Query *rows = session_.qDodajSprawe();
    sql::Query *keys = session_.qPobierzLp();
    auto rollBack = [t, rows] {
        TDM::CloseQuery(rows);
        if (t->active())
            t->rollback();
    };
    try {
        if (t->active())
            t->commit();
        t->start();
        TDM::CloseQuery(keys);
        keys->setTransaction(t);
        // The server was lost while the last save waited for its commit:
        // the case is in the register when the commit got there, and is
        // then not saved a second time.
        if (commitUnknown_) {
            commitUnknown_ = false;
            if (cases::CaseExists(keys, newCaseLp_)) {
                TDM::CloseQuery(keys);
                t->commit();
                accept();
                return;
            }
        }
        if (SaveNewCase()) {
            // From here until the server's answer the case may be saved.
            commitUnknown_ = session_.OnServer();
            TDM::CloseQuery(rows);
            if (t->active())
                t->commit();
            commitUnknown_ = false;
            accept();
            return;
        }
        setResult(0);
        rollBack();
    } catch (const std::exception &e) {
        setResult(0);
        try {
            rollBack();
        } catch (const std::exception &) {
            // The first error is the one the user needs to see.
        }
        // Only a lost server leaves the commit's outcome unknown.
        if (!dynamic_cast<const sql::ConnectionLost *>(&e))
            commitUnknown_ = false;
        ui::showFailure(QStringLiteral("Dodanie do bazy danych nie powiodło się."), e);
    }
}
