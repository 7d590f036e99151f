/*
 * A non-modal window that gathers filter criteria for the case register, turns them into a WHERE
 * clause through cases::ComposeFilterWhere and hands both to the CaseList through ApplyFilter. On
 * construction it either restores the criteria of the filter already active or saves the list's
 * view and mirrors it in the type radios. The kind and town lists are filled once from the
 * distinct values in Sprawy. Closing the window deletes it (WA_DeleteOnClose) and releases its
 * global reference, so each opening builds a fresh window.
 */
#include "Frmsprawyfiltruj.h"

#include "platform/ui/errors.h"
#include "store/Listsession.h"
#include "widgets/Entrygrid.h"
#include "register/Caselist.h"
#include "widgets/Valuelist.h"

#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

// The open filter window, or null; FormDestroy releases reference_ when the window closes.
TSprawyFiltruj *SprawyFiltruj = nullptr;

// Widgets are built first, then the tab order, then FormCreate sets defaults, and only then are
// the criteria restored; restoring earlier would be overwritten by FormCreate's defaults.
TSprawyFiltruj::TSprawyFiltruj(QWidget *owner, CaseList *list) : QDialog(owner), list_(list)
{
    setObjectName(QStringLiteral("SprawyFiltruj"));
    setWindowTitle(QStringLiteral("Określ kryteria wyświetlania"));
    // CustomizeWindowHint with only the title and close hints leaves the window without minimise
    // and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal: the main window and its list stay usable while the criteria are edited.
    setModal(false);
    setFixedSize(521, 406);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 0);
    layout->setSpacing(6);

    auto group = [this](const char *name, const QString &title) {
        auto *g = new QGroupBox(title, this);
        g->setObjectName(QString::fromLatin1(name));
        return g;
    };
    // Each pair's pointer receives its new button; buttons created as children of the same group
    // box are mutually exclusive by Qt's auto-exclusivity.
    auto radios = [](QGroupBox *g, std::initializer_list<std::pair<QRadioButton **, QString>> buttons) {
        auto *column = new QVBoxLayout(g);
        column->setContentsMargins(10, 4, 10, 6);
        column->setSpacing(2);
        for (const auto &[field, caption] : buttons) {
            *field = new QRadioButton(caption, g);
            column->addWidget(*field);
        }
    };
    QGroupBox *typ = group("gbTyp", QStringLiteral("Typ"));
    radios(typ,
           {{&rbTypADM, QStringLiteral("Tylko sprawy ADM")},
            {&rbTypInne, QStringLiteral("Tylko sprawy inne")},
            {&rbTypWszystkie, QStringLiteral("Wszystkie sprawy")}});
    QGroupBox *etap = group("gbEtap", QStringLiteral("Etap"));
    radios(etap,
           {{&rbEtapPrzekazane, QStringLiteral("Przekazane do komornika")},
            {&rbEtapNie, QStringLiteral("Nie przekazane do komornika")},
            {&rbEtapWszystkie, QStringLiteral("Wszystkie sprawy")}});
    // The radio buttons are named here because the radios helper only sets captions.
    rbTypADM->setObjectName(QStringLiteral("rbTypADM"));
    rbTypInne->setObjectName(QStringLiteral("rbTypInne"));
    rbTypWszystkie->setObjectName(QStringLiteral("rbTypWszystkie"));
    rbEtapPrzekazane->setObjectName(QStringLiteral("rbEtapPrzekazane"));
    rbEtapNie->setObjectName(QStringLiteral("rbEtapNie"));
    rbEtapWszystkie->setObjectName(QStringLiteral("rbEtapWszystkie"));
    auto *groups = new QHBoxLayout;
    groups->setSpacing(8);
    groups->addWidget(typ, 1);
    groups->addWidget(etap, 1);
    layout->addLayout(groups);

    QGroupBox *details = group("gbSzczegoly", QStringLiteral("Szczegóły"));
    QFont fields = font();
    fields.setPixelSize(13);
    auto *grid = new QGridLayout(details);
    grid->setContentsMargins(10, 6, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto place = [&](QWidget *field, const char *name, const QString &caption, int row, int column) {
        field->setObjectName(QString::fromLatin1(name));
        field->setFont(fields);
        // With an empty caption no label is made, but the field still goes into column + 1.
        if (!caption.isEmpty()) {
            auto *label = new QLabel(caption, details);
            // The label's name is "lb" plus the field's name without its prefix: one letter is
            // dropped for "e" fields and two otherwise, so "eNazwisko" gives "lbNazwisko" and
            // "cbRodzaj" gives "lbRodzaj".
            label->setObjectName(QStringLiteral("lb") + QString::fromLatin1(name).mid(name[0] == 'e' ? 1 : 2));
            label->setFont(fields);
            label->setBuddy(field);
            grid->addWidget(label, row, column);
        }
        grid->addWidget(field, row, column + 1);
    };
    auto edit = [&](int maxLength) {
        auto *e = new QLineEdit(details);
        e->setMaxLength(maxLength);
        return e;
    };
    // The maximum lengths limit what can be typed into each criterion, e.g. at most 8 characters
    // for ZO and 2 for Rejon.
    eZO = edit(8);
    cbRodzaj = ValueList(30, details);
    eNazwisko = edit(30);
    eImie = edit(25);
    eNazwa = edit(50);
    eAdres = edit(40);
    eRejon = edit(2);
    cbMiejscowosc = ValueList(20, details, false);
    eSygnatura = edit(20);
    cbTermin = new QCheckBox(QStringLiteral("Termin rozprawy:"), details);
    dtTermin = new DatePicker(details);
    dtTermin->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    dtTermin->show();
    // The picker is a control of the window: Tab leaves it like any other.
    connect(dtTermin, &DatePicker::tabbed, this, [this](bool next) { focusNextPrevChild(next); });
    place(eZO, "eZO", QStringLiteral("ZO:"), 0, 0);
    place(cbRodzaj, "cbRodzaj", QStringLiteral("Rodzaj sprawy:"), 1, 0);
    place(eNazwisko, "eNazwisko", QStringLiteral("Nazwisko:"), 2, 0);
    place(eImie, "eImie", QStringLiteral("Imię:"), 3, 0);
    place(eNazwa, "eNazwa", QStringLiteral("Nazwa firmy:"), 4, 0);
    place(eAdres, "eAdres", QStringLiteral("Adres lokalu:"), 0, 2);
    place(eRejon, "eRejon", QStringLiteral("Rejon:"), 1, 2);
    place(cbMiejscowosc, "cbMiejscowosc", QStringLiteral("Miejscowość:"), 2, 2);
    place(eSygnatura, "eSygnatura", QStringLiteral("Sygnatura akt:"), 3, 2);
    // The check box takes the place of a label, below the others; the
    // picker is its field.
    cbTermin->setObjectName(QStringLiteral("cbTermin"));
    cbTermin->setFont(fields);
    // The check box's own size hint is its minimum width, so its caption is never cut when the
    // grid column narrows.
    cbTermin->setMinimumWidth(cbTermin->sizeHint().width());
    grid->addWidget(cbTermin, 5, 0);
    dtTermin->setObjectName(QStringLiteral("dtTermin"));
    dtTermin->setFont(fields);
    dtTermin->setMinimumWidth(170);
    // The picker spans columns 1 to 3 of row 5 and keeps to the left instead of stretching across
    // them.
    grid->addWidget(dtTermin, 5, 1, 1, 3, Qt::AlignLeft);
    eZO->setMaximumWidth(90);
    eRejon->setMaximumWidth(40);
    // The empty row 6 takes the spare height, keeping the fields packed at the top of the group
    // box.
    grid->setRowStretch(6, 1);
    layout->addWidget(details, 1);
    connect(cbTermin, &QCheckBox::clicked, this, [this] { cbTerminClick(); });

    // The bottom panel.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("buttonsPanel"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 6, 0, 8);
    okButton_ = new QPushButton(QStringLiteral("OK"), panel);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Anuluj"), panel);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addSpacing(16);
    buttons->addWidget(cancelButton_);
    buttons->addStretch(1);
    layout->addWidget(panel);
    // Only OK runs inside ui::guarded, since composing and loading the filter can fail; Cancel
    // only closes.
    connect(okButton_, &QPushButton::clicked, this, [this] { ui::guarded([this] { okButtonClick(); }); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelButtonClick(); });

    // The tab order follows the layout: type radios, stage radios, the left column of fields, the
    // right column, the date check box and picker, then the buttons.
    const QList<QWidget *> order = {rbTypADM,        rbTypInne, rbTypWszystkie, rbEtapPrzekazane, rbEtapNie,
                                    rbEtapWszystkie, eZO,       cbRodzaj,       eNazwisko,        eImie,
                                    eNazwa,          eAdres,    eRejon,         cbMiejscowosc,    eSygnatura,
                                    cbTermin,        dtTermin,  okButton_,      cancelButton_};
    // Chaining each pair (i-1, i) links the whole sequence in one pass.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    FormCreate();
    // Without a list the window keeps FormCreate's defaults, and OK composes the clause but
    // applies nothing.
    if (list_) {
        if (list_->FilterActive()) {
            RestoreCriteria(list_->FilterCriteria());
        } else {
            // The current view is saved before any filter exists, so it can be shown again when
            // the filter ends; the type radio is then set to match that saved view.
            list_->SaveViewForFilter();
            SelectView(list_->SavedViewName());
        }
    }
}

void TSprawyFiltruj::Present()
{
    // Clearing a minimised state and raising and activating brings an already open window to the
    // front; focus always starts at ZO.
    setWindowState(Qt::WindowNoState);
    show();
    raise();
    activateWindow();
    eZO->setFocus();
}

TSprawyFiltruj::~TSprawyFiltruj() = default;

void TSprawyFiltruj::FormCreate()
{
    // Stage defaults to all cases; the type radio is set later by SelectView or RestoreCriteria.
    rbEtapWszystkie->setChecked(true);
    // The value lists are read once, in the register's transaction.
    const store::ListSession values;
    sql::Query *q = values.query();
    FillValueList(cbRodzaj, q, QStringLiteral("Select Distinct Rodzaj_Sprawy from Sprawy order by Rodzaj_Sprawy"),
                  QStringLiteral("Rodzaj_Sprawy"), true);
    FillValueList(cbMiejscowosc, q, QStringLiteral("Select Distinct Miejscowosc from Sprawy order by Miejscowosc"),
                  QStringLiteral("Miejscowosc"), false);
    cbTermin->setChecked(false);
    // The picker starts at today but stays disabled until the check box is ticked (cbTerminClick).
    dtTermin->setDate(ui::today());
    dtTermin->setEnabled(false);
}

void TSprawyFiltruj::cbTerminClick()
{
    dtTermin->setEnabled(cbTermin->isChecked());
}

// A snapshot of every control plus the window's position, stored with the filter so a reopened
// window shows the same criteria in the same place. Termin is taken even when not chosen;
// TerminWybrany says whether it counts. Rodzaj and Miejscowosc are empty when no list entry is
// selected (SelectedEntry below 0).
TFilterCriteria TSprawyFiltruj::Criteria() const
{
    TFilterCriteria c;
    c.TypADM = rbTypADM->isChecked();
    c.TypInne = rbTypInne->isChecked();
    c.TypWszystkie = rbTypWszystkie->isChecked();
    c.EtapPrzekazane = rbEtapPrzekazane->isChecked();
    c.EtapNie = rbEtapNie->isChecked();
    c.EtapWszystkie = rbEtapWszystkie->isChecked();
    c.ZO = eZO->text();
    const int kind = SelectedEntry(cbRodzaj);
    c.Rodzaj = kind >= 0 ? cbRodzaj->itemText(kind) : QString();
    c.Nazwisko = eNazwisko->text();
    c.Imie = eImie->text();
    c.Nazwa = eNazwa->text();
    c.Adres = eAdres->text();
    c.Rejon = eRejon->text();
    const int town = SelectedEntry(cbMiejscowosc);
    c.Miejscowosc = town >= 0 ? cbMiejscowosc->itemText(town) : QString();
    c.Sygnatura = eSygnatura->text();
    c.TerminWybrany = cbTermin->isChecked();
    c.Termin = dtTermin->date();
    c.Left = pos().x();
    c.Top = pos().y();
    return c;
}

void TSprawyFiltruj::RestoreCriteria(const TFilterCriteria &c)
{
    move(c.Left, c.Top);
    // Marking the window placed stops showEvent from centring it over the restored position.
    placed_ = true;
    rbTypADM->setChecked(c.TypADM);
    rbTypInne->setChecked(c.TypInne);
    rbTypWszystkie->setChecked(c.TypWszystkie);
    rbEtapPrzekazane->setChecked(c.EtapPrzekazane);
    rbEtapNie->setChecked(c.EtapNie);
    rbEtapWszystkie->setChecked(c.EtapWszystkie);
    eZO->setText(c.ZO);
    SelectEntry(cbRodzaj, c.Rodzaj);
    SelectEntry(cbMiejscowosc, c.Miejscowosc);
    eNazwisko->setText(c.Nazwisko);
    eImie->setText(c.Imie);
    eNazwa->setText(c.Nazwa);
    eAdres->setText(c.Adres);
    eRejon->setText(c.Rejon);
    eSygnatura->setText(c.Sygnatura);
    // An unchosen date leaves the picker at FormCreate's today and disabled.
    if (c.TerminWybrany) {
        cbTermin->setChecked(true);
        dtTermin->setEnabled(true);
        dtTermin->setDate(c.Termin);
    }
}

// Any name other than "ADM" or "Inne", including an empty one, selects all cases.
void TSprawyFiltruj::SelectView(const QString &viewName)
{
    if (viewName == QLatin1String("ADM"))
        rbTypADM->setChecked(true);
    else if (viewName == QLatin1String("Inne"))
        rbTypInne->setChecked(true);
    else
        rbTypWszystkie->setChecked(true);
}

// Maps the field named by a refusal to its control so ComposeWhere can focus it; a value outside
// the listed enumerators falls back to ZO.
QWidget *TSprawyFiltruj::fieldOf(cases::FilterField field) const
{
    switch (field) {
    case cases::FilterField::ZO: return eZO;
    case cases::FilterField::Rodzaj: return cbRodzaj;
    case cases::FilterField::Nazwisko: return eNazwisko;
    case cases::FilterField::Imie: return eImie;
    case cases::FilterField::Nazwa: return eNazwa;
    case cases::FilterField::Adres: return eAdres;
    case cases::FilterField::Rejon: return eRejon;
    case cases::FilterField::Miejscowosc: return cbMiejscowosc;
    case cases::FilterField::Sygnatura: return eSygnatura;
    }
    return eZO;
}

bool TSprawyFiltruj::ComposeWhere(QString &where)
{
    cases::FilterInput in;
    // Unchecked radios fall through to Wszystkie, so a group with no checked button means all
    // cases.
    in.type = rbTypADM->isChecked() ? cases::FilterInput::Type::ADM
        : rbTypInne->isChecked()    ? cases::FilterInput::Type::Inne
                                    : cases::FilterInput::Type::Wszystkie;
    in.stage = rbEtapPrzekazane->isChecked() ? cases::FilterInput::Stage::Przekazane
        : rbEtapNie->isChecked()             ? cases::FilterInput::Stage::Nie
                                             : cases::FilterInput::Stage::Wszystkie;
    in.zo = eZO->text();
    in.nazwisko = eNazwisko->text();
    in.imie = eImie->text();
    in.nazwa = eNazwa->text();
    in.adres = eAdres->text();
    in.rejon = eRejon->text();
    in.sygnatura = eSygnatura->text();
    // The kind is set only for a selected list entry, while the shown text is passed in rodzajText
    // whether or not it matches one; the town is handled the same way.
    if (const int kind = SelectedEntry(cbRodzaj); kind >= 0)
        in.rodzaj = cbRodzaj->itemText(kind);
    in.rodzajText = cbRodzaj->currentText();
    if (const int town = SelectedEntry(cbMiejscowosc); town >= 0)
        in.miejscowosc = cbMiejscowosc->itemText(town);
    in.miejscowoscText = cbMiejscowosc->currentText();
    // Without the check box ticked, the date is left unset in the input and the picker's value is
    // ignored.
    if (cbTermin->isChecked())
        in.termin = dtTermin->date();

    const cases::FilterWhere composed = cases::ComposeFilterWhere(in);
    if (!composed.ok()) {
        // On a refusal the cursor is reset before the warning, the offending field takes focus,
        // and `where` is left unchanged.
        ui::setDefaultCursor();
        ui::warning(composed.refusal->message, this);
        fieldOf(composed.refusal->field)->setFocus();
        return false;
    }
    where = composed.where;
    return true;
}

void TSprawyFiltruj::okButtonClick()
{
    QString where;
    // Composition runs before the list check, so a refusal is reported even without a list.
    if (!ComposeWhere(where) || !list_)
        return;
    // Should the list fail to load, the register goes back to the statement
    // it showed, and the window stays open.
    list_->ApplyFilter(where, Criteria());
    close();
}

void TSprawyFiltruj::cancelButtonClick()
{
    close();
}

void TSprawyFiltruj::keyPressEvent(QKeyEvent *event)
{
    // Escape presses "Anuluj".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        cancelButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window is centred on the available area of its screen, or of the primary screen, on its
// first showing only, unless RestoreCriteria already placed it. The frame geometry is centred, so
// the title bar counts in the result.
void TSprawyFiltruj::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

// FormClose runs only for an accepted close; an ignored close leaves the window open and its
// reference held.
void TSprawyFiltruj::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

void TSprawyFiltruj::FormClose()
{
    // The window is destroyed (WA_DeleteOnClose); the next opening creates
    // it anew.
    FormDestroy();
}

// Releases reference_ before WA_DeleteOnClose deletes the window.
void TSprawyFiltruj::FormDestroy()
{
    reference_.Release();
}
