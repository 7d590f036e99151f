/*
 * The new-case window gathers the parties, the case fields, the signatures and six dependent
 * lists, and writes them to the database in one transaction when OK is pressed. The lists live in
 * the window's own members (entry vectors, RTF documents and remembered dialog bounds). They
 * change only through the entry dialogs opened by the "Zmień" buttons, each of which refreshes its
 * summary grid or preview on OK. OK runs ValidateNewCase, then RefuseUnencodable, then SaveNewCase
 * inside tDodajSprawe, committing on success and rolling back on failure; the window closes only
 * after a commit.
 */
#include "Frmnowa.h"

#include "app/Application.h"
#include "app/Datamodule.h"
#include "cases/Casefields.h"
#include "cases/Newcase.h"
#include "cases/Statements.h"
#include "newcase/Frmhistoriadodaj.h"
#include "newcase/Frmkosztdodaj.h"
#include "newcase/Frmnotatkidodaj.h"
#include "newcase/Frmorzeczeniadodaj.h"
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
#include "platform/ui/formats.h"
#include "platform/ui/messages.h"
#include "widgets/Entrygrid.h"
#include "widgets/Names.h"
#include "widgets/Valuelist.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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

// Global pointer to the new-case window; the destructor resets it.
TNowa *Nowa = nullptr;

namespace {

QLineEdit *lineEdit(int maxLength, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    // Each field's maximum length is fixed where it is made, for example 8 characters for ZO and 2
    // for Rejon.
    e->setMaxLength(maxLength);
    return e;
}

QPushButton *changeButton(QWidget *parent)
{
    auto *b = new QPushButton(QStringLiteral("Zmień"), parent);
    // No button of the window is auto-default, so none becomes the default button when focused,
    // and Enter pressed in a field presses no button.
    b->setAutoDefault(false);
    return b;
}

QTextEdit *preview(QWidget *parent)
{
    auto *re = new QTextEdit(parent);
    re->setReadOnly(true);
    re->setLineWrapMode(QTextEdit::NoWrap);
    // Reached by click only, so the keyboard order passes over the previews; Tab moves on instead
    // of staying in the box.
    re->setFocusPolicy(Qt::ClickFocus);
    re->setTabChangesFocus(true);
    return re;
}

QString characterAt(const QString &text, qsizetype at)
{
    // Returns both halves of a surrogate pair, so that a character outside the basic plane is
    // quoted whole in the message. at must be a valid index into text.
    if (text[at].isHighSurrogate() && at + 1 < text.size())
        return text.mid(at, 2);
    return text.mid(at, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// The window

TNowa::TNowa(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Nowa sprawa"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(760, 555);
    BuildControls();
    FormCreate();
}

void TNowa::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the window: a slip of the finger would throw a
    // whole case away. "Anuluj" and the close box cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TNowa::~TNowa()
{
    // Cleared only while it still names this window, so destroying another window leaves the
    // pointer alone.
    if (Nowa == this)
        Nowa = nullptr;
}

void TNowa::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 4, 6, 6);
    root->setSpacing(4);

    // Plaintiffs and defendants, side by side; the user may drag the border.
    Splitter = new QSplitter(Qt::Horizontal, this);
    // Neither party box can be dragged down to nothing.
    Splitter->setChildrenCollapsible(false);
    auto partyBox = [this](const QString &caption, QLineEdit *&edit, QPushButton *&button) {
        auto *box = new QGroupBox(caption, Splitter);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(6, 2, 6, 6);
        edit = new QLineEdit(box);
        // The party text is built by the party dialogs. The edit only shows it, is skipped by the
        // keyboard, and opens the dialog on a double click through eventFilter.
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->installEventFilter(this);
        button = changeButton(box);
        l->addWidget(edit, 1);
        l->addWidget(button);
        Splitter->addWidget(box);
        return box;
    };
    gbPowod = partyBox(QStringLiteral("Powód"), ePowod, BtnPowod);
    gbPozwany = partyBox(QStringLiteral("Pozwany"), ePozwany, btnPozwany);
    Splitter->setSizes({374, 374});
    root->addWidget(Splitter);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(6);
    root->addLayout(middle, 1);

    // The case fields.
    auto *details = new QGroupBox(QStringLiteral("Szczegóły"), this);
    details->setFixedWidth(262);
    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(6, 2, 6, 6);
    detailsLayout->setSpacing(4);
    middle->addWidget(details);

    auto *caseData = new QGroupBox(QStringLiteral("Dane sprawy"), details);
    auto *form = new QFormLayout(caseData);
    form->setContentsMargins(6, 2, 6, 6);
    form->setVerticalSpacing(5);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    eZO = lineEdit(8, caseData);
    cbRodzaj = ValueList(30, caseData);
    eWartosc = lineEdit(12, caseData);
    eWartosc->installEventFilter(this);
    // With input methods off, all text reaches the claim value field as key presses, which
    // eventFilter screens.
    eWartosc->setAttribute(Qt::WA_InputMethodEnabled, false);
    eAdres = lineEdit(40, caseData);
    eRejon = lineEdit(2, caseData);
    cbMiejscowosc = ValueList(20, caseData);
    form->addRow(QStringLiteral("ZO:"), eZO);
    form->addRow(QStringLiteral("Rodzaj sprawy:"), cbRodzaj);
    form->addRow(QStringLiteral("WPS:"), eWartosc);
    form->addRow(QStringLiteral("Adres lokalu:"), eAdres);
    form->addRow(QStringLiteral("Rejon:"), eRejon);
    form->addRow(QStringLiteral("Miejscowość:"), cbMiejscowosc);
    cbKomornik = new QCheckBox(QStringLiteral("Oddano do komornika:"), caseData);
    cbKomornik->setLayoutDirection(Qt::RightToLeft);  // the box follows its caption
    form->addRow(cbKomornik);
    dtDataKomornika = new QDateEdit(ui::today(), caseData);
    dtDataKomornika->setCalendarPopup(true);
    dtDataKomornika->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    dtDataKomornika->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    // Stays disabled until cbKomornik is checked, and SaveNewCase writes the date only while the
    // box is checked.
    dtDataKomornika->setEnabled(false);
    form->addRow(QString(), dtDataKomornika);
    connect(cbKomornik, &QCheckBox::toggled, this, [this] { cbKomornikClick(); });
    detailsLayout->addWidget(caseData);

    auto *signatures = new QGroupBox(QStringLiteral("Sygnatury"), details);
    auto *sigLayout = new QVBoxLayout(signatures);
    sigLayout->setContentsMargins(6, 2, 6, 6);
    sigLayout->setSpacing(5);
    eSygnatura1 = lineEdit(20, signatures);
    eSygnatura2 = lineEdit(20, signatures);
    eSygnatura3 = lineEdit(20, signatures);
    sigLayout->addWidget(eSygnatura1);
    sigLayout->addWidget(eSygnatura2);
    sigLayout->addWidget(eSygnatura3);
    detailsLayout->addWidget(signatures);
    detailsLayout->addStretch(1);

    // The dependent records: summary grids and previews, each with its "Zmień".
    auto *lists = new QGridLayout;
    lists->setSpacing(4);
    middle->addLayout(lists, 1);
    auto listBox = [this](const QString &caption, QWidget *content, QPushButton *&button) {
        auto *box = new QGroupBox(caption, this);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(6, 2, 6, 6);
        l->setSpacing(3);
        content->setParent(box);
        l->addWidget(content, 1);
        button = changeButton(box);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(button);
        l->addLayout(row);
        return box;
    };
    const QStringList dated = {QStringLiteral("Data"), QStringLiteral("Uwagi")};
    const QStringList amounts = {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")};
    sgTerminy = new SummaryGrid(dated, 9, -1, this);
    sgHistoria = new SummaryGrid(dated, 9, -1, this);
    sgKoszt = new SummaryGrid(amounts, 4, 1, this);
    sgWynagrodzenie = new SummaryGrid(amounts, 4, 1, this);
    reOrzeczenie = preview(this);
    reNotatki = preview(this);
    lists->addWidget(listBox(QStringLiteral("Terminy rozpraw"), sgTerminy, btnTerminy), 0, 0);
    lists->addWidget(listBox(QStringLiteral("Historia akt"), sgHistoria, btnHistoria), 0, 1);
    lists->addWidget(listBox(QStringLiteral("Koszt prowadzenia sprawy"), sgKoszt, btnKoszt), 1, 0);
    lists->addWidget(listBox(QStringLiteral("Wynagrodzenie radcy prawnego"), sgWynagrodzenie, btnWynagrodzenie), 1, 1);
    lists->addWidget(listBox(QStringLiteral("Orzeczenia sądu"), reOrzeczenie, btnOrzeczenia), 2, 0);
    lists->addWidget(listBox(QStringLiteral("Notatki"), reNotatki, btnNotatki), 2, 1);
    lists->setRowStretch(0, 5);
    lists->setRowStretch(1, 4);
    lists->setRowStretch(2, 2);
    // The amount grids are kept tall enough for five rows plus their frames.
    for (SummaryGrid *g : {sgKoszt, sgWynagrodzenie})
        g->setMinimumHeight(SummaryGrid::RowHeight * 5 + 2 * g->frameWidth());

    // The bottom bar.
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    BitBtn9 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn10 = new QPushButton(QStringLiteral("Anuluj"), this);
    for (QPushButton *b : {BitBtn9, BitBtn10}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        bar->addWidget(b);
    }
    root->addLayout(bar);

    // Commands. What a command does not catch reaches the standard error display.
    auto command = [this](QPushButton *button, void (TNowa::*handler)()) {
        // Each handler runs inside app::guarded. The lambda carries the member pointer, so one
        // helper serves every button.
        connect(button, &QPushButton::clicked, this, [this, handler] { app::guarded([&] { (this->*handler)(); }); });
    };
    command(BtnPowod, &TNowa::BtnPowodClick);
    command(btnPozwany, &TNowa::btnPozwanyClick);
    command(btnTerminy, &TNowa::btnTerminyClick);
    command(btnHistoria, &TNowa::btnHistoriaClick);
    command(btnKoszt, &TNowa::btnKosztClick);
    command(btnWynagrodzenie, &TNowa::btnWynagrodzenieClick);
    command(btnOrzeczenia, &TNowa::btnOrzeczeniaClick);
    command(btnNotatki, &TNowa::btnNotatkiClick);
    command(BitBtn9, &TNowa::BitBtn9Click);
    connect(BitBtn10, &QPushButton::clicked, this, &QDialog::reject);

    auto doubleClick = [this](SummaryGrid *g, void (TNowa::*handler)()) {
        // Double-clicking a summary grid opens the same dialog as its button.
        g->onDoubleClick = [this, handler] { app::guarded([&] { (this->*handler)(); }); };
    };
    doubleClick(sgTerminy, &TNowa::btnTerminyClick);
    doubleClick(sgHistoria, &TNowa::btnHistoriaClick);
    doubleClick(sgKoszt, &TNowa::btnKosztClick);
    doubleClick(sgWynagrodzenie, &TNowa::btnWynagrodzenieClick);

    // Keyboard order: the parties, the case fields, the boxes, OK and Anuluj.
    const QList<QWidget *> order = {BtnPowod, btnPozwany, eZO, cbRodzaj, eWartosc, eAdres, eRejon, cbMiejscowosc,
                                    cbKomornik, dtDataKomornika, eSygnatura1, eSygnatura2, eSygnatura3,
                                    btnTerminy, btnHistoria, btnKoszt, btnWynagrodzenie, btnOrzeczenia, btnNotatki,
                                    BitBtn9, BitBtn10};
    // Linking consecutive pairs chains the whole list into one tab order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    BtnPowod->setFocus();

    setObjectName(QStringLiteral("Nowa"));
    SetObjectNames({{Splitter, "Splitter"}, {gbPowod, "gbPowod"}, {gbPozwany, "gbPozwany"}, {ePowod, "ePowod"},
                    {BtnPowod, "BtnPowod"}, {ePozwany, "ePozwany"}, {btnPozwany, "btnPozwany"}, {eZO, "eZO"},
                    {cbRodzaj, "cbRodzaj"}, {eWartosc, "eWartosc"}, {eAdres, "eAdres"}, {eRejon, "eRejon"},
                    {cbMiejscowosc, "cbMiejscowosc"}, {cbKomornik, "cbKomornik"},
                    {dtDataKomornika, "dtDataKomornika"}, {eSygnatura1, "eSygnatura1"},
                    {eSygnatura2, "eSygnatura2"}, {eSygnatura3, "eSygnatura3"}, {sgTerminy, "sgTerminy"},
                    {btnTerminy, "btnTerminy"}, {sgKoszt, "sgKoszt"}, {btnKoszt, "btnKoszt"},
                    {sgWynagrodzenie, "sgWynagrodzenie"}, {btnWynagrodzenie, "btnWynagrodzenie"},
                    {reOrzeczenie, "reOrzeczenie"}, {btnOrzeczenia, "btnOrzeczenia"}, {reNotatki, "reNotatki"},
                    {btnNotatki, "btnNotatki"}, {sgHistoria, "sgHistoria"}, {btnHistoria, "btnHistoria"},
                    {BitBtn9, "BitBtn9"}, {BitBtn10, "BitBtn10"}});
}

void TNowa::FormCreate()
{
    // Dates and numbers are read and written in the fixed forms of ui/formats
    // (2006-11-27, "." as decimal separator) whatever the locale, so there is
    // no process-wide format to set here.
    ui::BusyCursor busy;
    // Both suggestion lists are the distinct values already stored in Sprawy. Rodzaj also offers
    // an empty entry, Miejscowość does not.
    FillSuggestions(cbRodzaj, QStringLiteral("Select Distinct Rodzaj_Sprawy from Sprawy order by Rodzaj_Sprawy"),
                    QStringLiteral("Rodzaj_Sprawy"), true);
    FillSuggestions(cbMiejscowosc, QStringLiteral("Select Distinct Miejscowosc from Sprawy order by Miejscowosc"),
                    QStringLiteral("Miejscowosc"), false);
}

void TNowa::FillSuggestions(QComboBox *box, const QString &statement, const QString &column, bool withEmpty)
{
    sql::Query *q = DM->qDodajSprawe;
    // The shared query is closed before it is bound to the new-case transaction and run with the
    // new statement.
    DM->CloseQuery(q);
    q->setTransaction(DM->tDodajSprawe);
    FillValueList(box, q, statement, column, withEmpty);
}

void TNowa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is centred on its screen at its first show only; later shows keep where the user
    // left it.
    if (centred_)
        return;
    centred_ = true;
    if (QScreen *s = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

bool TNowa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eWartosc && event->type() == QEvent::KeyPress) {
        // Only digits, the point and the comma (which becomes a point) are
        // typed into the claim value; Backspace, Enter and the other control
        // keys pass unchanged.
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Empty or non-printable text, such as Backspace, Enter or the arrows, passes to the
        // field.
        if (typed.isEmpty() || !typed[0].isPrint())
            return false;
        // Text of more than one character is refused whole. For a single character,
        // FilterAmountKey decides: Accept types it, Point is replaced by a "." key press sent to
        // the field, and Refuse beeps and drops the key.
        const AmountKey filtered = typed.size() == 1 ? FilterAmountKey(typed[0], false) : AmountKey::Refuse;
        if (filtered == AmountKey::Accept)
            return false;
        if (filtered == AmountKey::Point) {
            QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."));
            QCoreApplication::sendEvent(eWartosc, &point);
            return true;
        }
        ui::beep();
        return true;
    }
    // A double click on a party's read-only text opens the same dialog as its Zmień button.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ePowod) {
            app::guarded([this] { BtnPowodClick(); });
            return true;
        }
        if (watched == ePozwany) {
            app::guarded([this] { btnPozwanyClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TNowa::cbKomornikClick()
{
    dtDataKomornika->setEnabled(cbKomornik->isChecked());
}

// ---------------------------------------------------------------------------
// The entry dialogs. Each button creates its dialog anew, hands over the
// window's list (when it is not empty) and the remembered bounds, shows it
// modally and on OK takes the rows back and refreshes its box. On Cancel
// nothing of the window's state changes.

namespace {

// Creates a dialog under the busy cursor; the cursor is back to normal
// before the dialog is shown, also when preparing it failed.
template <class Dialog, class Prepare>
std::unique_ptr<Dialog> prepareDialog(QWidget *owner, Prepare &&prepare)
{
    ui::BusyCursor busy;
    auto dialog = std::make_unique<Dialog>(owner);
    prepare(*dialog);
    return dialog;
}

// The plaintiff and defendant dialogs: "Firma", the rows, the display text
// and the bounds go in; on OK the rows, the display text, "Firma" and the
// bounds come back.
template <class Dialog>
bool editParties(QWidget *owner, QVector<PartyEntry> &entries, bool &firma, QLineEdit *display, DialogBounds &bounds)
{
    auto dialog = prepareDialog<Dialog>(owner, [&](Dialog &d) {
        // With no rows yet nothing is handed over, not even Firma or the bounds, so the dialog
        // opens with its own defaults.
        if (entries.isEmpty())
            return;
        d.setFirma(firma);
        d.setEntries(entries);
        d.setDisplayText(display->text());
        d.setBounds(bounds);
    });
    // Cancel returns before anything is copied back, so entries, Firma and bounds stay as they
    // were.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    entries = dialog->Entries();
    display->setText(dialog->DisplayText());
    display->setCursorPosition(0);   // show the display text from its start
    firma = dialog->Firma();
    bounds = dialog->Bounds();
    return true;
}

// The dated and amount dialogs: the rows and the bounds go in and come back.
template <class Dialog, class Entry>
bool editEntries(QWidget *owner, QVector<Entry> &entries, DialogBounds &bounds)
{
    auto dialog = prepareDialog<Dialog>(owner, [&](Dialog &d) {
        // An empty list hands over nothing, the bounds included.
        if (entries.isEmpty())
            return;
        d.setEntries(entries);
        d.setBounds(bounds);
    });
    if (dialog->exec() != QDialog::Accepted)
        return false;
    entries = dialog->Entries();
    bounds = dialog->Bounds();
    return true;
}

// The rulings and notes editors: a confirmed document is loaded into the
// editor, which reopens where it was at its last OK; on OK the editor's
// whole content comes back as RTF and the document counts as confirmed,
// also when its text is empty.
template <class Editor>
bool editDocument(QWidget *owner, QByteArray &document, bool &confirmed, DialogBounds &bounds)
{
    auto editor = prepareDialog<Editor>(owner, [&](Editor &e) {
        if (!confirmed)
            return;
        e.LoadFromRtf(document);
        // Bounds are handed over only when some are remembered.
        if (bounds)
            e.SetBounds(*bounds);
    });
    if (editor->exec() != QDialog::Accepted)
        return false;
    // On OK the document counts as confirmed even when empty, so the next opening loads it instead
    // of starting blank.
    confirmed = true;
    document = editor->SaveToRtf();
    bounds = editor->Bounds();
    return true;
}

// A read-only preview box shows a document as the editor formatted it.
void showDocument(QTextEdit *preview, const QByteArray &document)
{
    // The preview is cleared before the RTF is read into its document, then scrolled to the start.
    preview->clear();
    rtf::read(document, *preview->document());
    preview->moveCursor(QTextCursor::Start);
}

} // namespace

void TNowa::BtnPowodClick()
{
    // On OK the plaintiff's rows, Firma flag, display text and bounds are all updated in place.
    editParties<TPowodDodaj>(this, PowodEntries, PowodFirma, ePowod, PowodBounds);
}

void TNowa::btnPozwanyClick()
{
    editParties<TPozwanyDodaj>(this, PozwanyEntries, PozwanyFirma, ePozwany, PozwanyBounds);
}

void TNowa::btnTerminyClick()
{
    // The summary grid is refreshed only when the dialog was accepted.
    if (editEntries<TTerminyDodaj>(this, TerminyEntries, TerminyBounds))
        ShowTerminy();
}

void TNowa::btnHistoriaClick()
{
    if (editEntries<THistoriaDodaj>(this, HistoriaEntries, HistoriaBounds))
        ShowHistoria();
}

void TNowa::btnKosztClick()
{
    if (editEntries<TKosztDodaj>(this, KosztyEntries, KosztBounds))
        ShowKoszty();
}

void TNowa::btnWynagrodzenieClick()
{
    if (editEntries<TWynagrodzenieDodaj>(this, WynagrodzenieEntries, WynagrodzenieBounds))
        ShowWynagrodzenie();
}

void TNowa::btnOrzeczeniaClick()
{
    // The preview is redrawn from the RTF only when the editor was accepted.
    if (editDocument<TOrzeczeniaDodaj>(this, OrzeczeniaDoc, OrzeczeniaConfirmed, OrzeczeniaBounds))
        ShowOrzeczenia();
}

void TNowa::btnNotatkiClick()
{
    if (editDocument<TNotatkiDodaj>(this, NotatkiDoc, NotatkiConfirmed, NotatkiBounds))
        ShowNotatki();
}

void TNowa::ShowTerminy()
{
    QVector<QStringList> rows;
    // One grid row per entry, in the grid's column order: Data, Uwagi.
    for (const DatedEntry &e : TerminyEntries)
        rows.push_back({e.Data, e.Notka});
    sgTerminy->setRows(rows);
}

void TNowa::ShowHistoria()
{
    QVector<QStringList> rows;
    for (const DatedEntry &e : HistoriaEntries)
        rows.push_back({e.Data, e.Notka});
    sgHistoria->setRows(rows);
}

void TNowa::ShowKoszty()
{
    QVector<QStringList> rows;
    // One grid row per entry, in the column order Data, Kwota, Uwagi.
    for (const AmountEntry &e : KosztyEntries)
        rows.push_back({e.Data, e.Kwota, e.Notka});
    sgKoszt->setRows(rows);
}

void TNowa::ShowWynagrodzenie()
{
    QVector<QStringList> rows;
    for (const AmountEntry &e : WynagrodzenieEntries)
        rows.push_back({e.Data, e.Kwota, e.Notka});
    sgWynagrodzenie->setRows(rows);
}

void TNowa::ShowOrzeczenia()
{
    showDocument(reOrzeczenie, OrzeczeniaDoc);
}

void TNowa::ShowNotatki()
{
    showDocument(reNotatki, NotatkiDoc);
}

// ---------------------------------------------------------------------------
// Validation

bool TNowa::ComputeZOLp(const QString &zo, QString &zolp)
{
    return cases::ComputeZOLp(zo, zolp);
}

QWidget *TNowa::FieldControl(cases::CaseField field) const
{
    // Maps the field that a failed check names to the control that gets the focus. The parties map
    // to their buttons because their edits are skipped by the keyboard, and None gives null, which
    // leaves the focus where it is.
    switch (field) {
    case cases::CaseField::Powod: return BtnPowod;
    case cases::CaseField::Pozwany: return btnPozwany;
    case cases::CaseField::ZO: return eZO;
    case cases::CaseField::Rodzaj: return cbRodzaj;
    case cases::CaseField::Wartosc: return eWartosc;
    case cases::CaseField::Rejon: return eRejon;
    case cases::CaseField::None: break;
    }
    return nullptr;
}

bool TNowa::ValidateNewCase()
{
    cases::CaseFields fields;
    fields.HasPowodEntries = !PowodEntries.isEmpty();
    fields.Powod = ePowod->text();
    fields.HasPozwanyEntries = !PozwanyEntries.isEmpty();
    fields.Pozwany = ePozwany->text();
    fields.ZO = eZO->text();
    fields.Rodzaj = cbRodzaj->currentText();
    fields.Wartosc = eWartosc->text();
    fields.Rejon = eRejon->text();
    // The duplicate check for ZO is passed in as a function that looks the number up through the
    // new-case query and transaction.
    const cases::CaseCheck check = cases::CheckCaseFields(fields, [](const QString &zo) {
        return cases::CaseNumberExists(DM->qDodajSprawe, DM->tDodajSprawe, zo);
    });
    // ZOLpText keeps its earlier value when the check produces none; SaveNewCase writes whatever
    // it holds.
    if (!check.ZOLp.isEmpty())
        ZOLpText = check.ZOLp;
    // "WPS" holds two decimals once its checks passed, whatever comes after.
    if (!check.Wartosc.isEmpty())
        eWartosc->setText(check.Wartosc);
    if (check.Passed)
        return true;
    // On failure the check's message, caption and icon are shown, and the focus goes to the field
    // it names.
    ui::showMessage({check.Message, check.Caption, check.Icon, ui::Ok, this});
    if (QWidget *focus = FieldControl(check.Field))
        focus->setFocus();
    return false;
}

bool TNowa::RefuseUnencodable()
{
    // Every text bound to the statements of the save, with the box it is
    // shown in and where the focus goes.
    struct Source {
        QString text;
        QString field;
        QWidget *focus;
    };
    // The order of this list decides which field is reported when several hold such characters,
    // since only the first is reported.
    std::vector<Source> sources = {
        {ePowod->text(), QStringLiteral("Powód"), BtnPowod},
        {ePozwany->text(), QStringLiteral("Pozwany"), btnPozwany},
        {eZO->text(), QStringLiteral("ZO"), eZO},
        {cbRodzaj->currentText(), QStringLiteral("Rodzaj sprawy"), cbRodzaj},
        {eWartosc->text(), QStringLiteral("WPS"), eWartosc},
        {eAdres->text(), QStringLiteral("Adres lokalu"), eAdres},
        {eRejon->text(), QStringLiteral("Rejon"), eRejon},
        {cbMiejscowosc->currentText(), QStringLiteral("Miejscowość"), cbMiejscowosc},
        {eSygnatura1->text(), QStringLiteral("Sygnatury"), eSygnatura1},
        {eSygnatura2->text(), QStringLiteral("Sygnatury"), eSygnatura2},
        {eSygnatura3->text(), QStringLiteral("Sygnatury"), eSygnatura3},
    };
    auto dated = [&](const QVector<DatedEntry> &list, const QString &field, QWidget *focus) {
        // A list entry's texts are joined into one string, because only the first offending
        // character and its position in that string matter.
        for (const DatedEntry &e : list)
            sources.push_back({e.Data + e.Notka, field, focus});
    };
    auto amounts = [&](const QVector<AmountEntry> &list, const QString &field, QWidget *focus) {
        for (const AmountEntry &e : list)
            sources.push_back({e.Data + e.Kwota + e.Notka, field, focus});
    };
    dated(TerminyEntries, QStringLiteral("Terminy rozpraw"), btnTerminy);
    dated(HistoriaEntries, QStringLiteral("Historia akt"), btnHistoria);
    amounts(KosztyEntries, QStringLiteral("Koszt prowadzenia sprawy"), btnKoszt);
    amounts(WynagrodzenieEntries, QStringLiteral("Wynagrodzenie radcy prawnego"), btnWynagrodzenie);
    for (const PartyEntry &e : PowodEntries)
        sources.push_back({e.Nazwa + e.Nazwisko + e.Imie, QStringLiteral("Powód"), BtnPowod});
    for (const PartyEntry &e : PozwanyEntries)
        sources.push_back({e.Nazwa + e.Nazwisko + e.Imie, QStringLiteral("Pozwany"), btnPozwany});

    for (const Source &s : sources) {
        const qsizetype at = text::firstUnencodable(s.text);
        // A negative position means every character of the text can be encoded.
        if (at < 0)
            continue;
        ui::warning(QStringLiteral("Pole \"%1\" zawiera znak \"%2\", którego nie można zapisać w bazie danych "
                                   "(teksty są w niej przechowywane w kodowaniu Windows-1250).\n"
                                   "Usuń ten znak lub zastąp go innym.")
                        .arg(s.field, characterAt(s.text, at)),
                    this);
        // The focus goes to the field itself, or for lists and parties to their Zmień button.
        s.focus->setFocus();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The save

QString TNowa::NextKey(const QString &generator)
{
    // Draws the next key of the named generator through qPobierzLp inside the new-case
    // transaction.
    return cases::NextKey(DM->qPobierzLp, DM->tDodajSprawe, generator);
}

bool TNowa::SaveNewCase()
{
    cases::NewCase c;
    c.ZO = eZO->text();
    c.ZOLp = ZOLpText;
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
    c.PowodFirma = PowodFirma;
    c.PozwanyFirma = PozwanyFirma;
    // The bailiff date is set only when the box is checked; otherwise the field keeps its default.
    if (cbKomornik->isChecked())
        c.DataKomornika = ui::dateText(dtDataKomornika->date());
    c.Terminy = TerminyEntries;
    c.Historia = HistoriaEntries;
    c.Koszty = KosztyEntries;
    c.Wynagrodzenie = WynagrodzenieEntries;
    c.Powody = PowodEntries;
    c.Pozwani = PozwanyEntries;
    c.Notatki = NotatkiDoc;
    c.Orzeczenia = OrzeczeniaDoc;

    const std::optional<cases::NewCaseFailure> failure = cases::InsertNewCase(c, NewCaseLp);
    // An empty result means every insert succeeded. Otherwise the failing step decides where the
    // focus goes after the error is shown.
    if (!failure)
        return true;
    QWidget *focus = nullptr;
    switch (failure->Step) {
    case cases::NewCaseStep::Sprawy: focus = eZO; break;
    case cases::NewCaseStep::Terminy: focus = btnTerminy; break;
    case cases::NewCaseStep::Historia: focus = btnHistoria; break;
    case cases::NewCaseStep::Koszty: focus = btnKoszt; break;
    case cases::NewCaseStep::Wynagrodzenie: focus = btnWynagrodzenie; break;
    case cases::NewCaseStep::Powody: focus = BtnPowod; break;
    case cases::NewCaseStep::Pozwani: focus = btnPozwany; break;
    case cases::NewCaseStep::Szczegoly: focus = btnOrzeczenia; break;
    }
    ui::error(failure->Message, this);
    focus->setFocus();
    return false;
}

void TNowa::BitBtn9Click()
{
    ui::BusyCursor busy;
    if (!ValidateNewCase()) {
        // Result 0 marks the attempt as not accepted, while the window stays open for corrections.
        setResult(0);
        return;
    }
    // Text the database cannot hold is refused before anything is written.
    if (RefuseUnencodable()) {
        setResult(0);
        return;
    }

    sql::Transaction *t = DM->tDodajSprawe;
    auto rollBack = [t] {
        // The query is closed first, and the rollback runs only while the transaction is still
        // active.
        DM->CloseQuery(DM->qDodajSprawe);
        if (t->active())
            t->rollback();
    };
    try {
        // The suggestion and duplicate-number queries ran on this same transaction and may have
        // left it active. It is committed first, so that start begins a transaction covering only
        // the save.
        if (t->active())
            t->commit();
        t->start();
        DM->CloseQuery(DM->qPobierzLp);
        // qPobierzLp is bound to the save's transaction, so the keys are drawn within it.
        DM->qPobierzLp->setTransaction(t);
        if (SaveNewCase()) {
            // The query is closed before the commit, and then the window closes as accepted.
            DM->CloseQuery(DM->qDodajSprawe);
            if (t->active())
                t->commit();
            accept();
            return;
        }
        setResult(0);
        // SaveNewCase has already reported the failed step; here only the partial writes are
        // undone.
        rollBack();
    } catch (const std::exception &e) {
        setResult(0);
        try {
            rollBack();
        } catch (const std::exception &) {
            // The first error is the one the user needs to see.
        }
        // The exception's text is joined to the general failure message.
        ui::error(cases::FailureText(QStringLiteral("Dodanie do bazy danych nie powiodło się."), app::ExceptionText(e)),
                  this);
    }
}
