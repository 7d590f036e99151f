/*
 * Builds the add and edit dialogs for one row of the details lists and runs their common "OK"
 * path. TRowDialog owns the two buttons and the caption refresh. On "OK" it asks the subclass's
 * CheckInput first, then hands the dialog and its key to the store handler given by setup, and
 * closes or stays according to the handler's Outcome. The subclasses build their forms: dated
 * entries with an optional amount, parties, procedural deadlines and deadline kinds. Each fills
 * its form from a row in SetRow and returns the typed columns as statement parameters in Values.
 * The deadline dialog recomputes its end date through cases::CheckDeadline whenever an entry it
 * depends on changes.
 */
#include "Rowdialog.h"

#include "cases/Entries.h"
#include "platform/ui/beep.h"
#include "platform/ui/clock.h"
#include "platform/text/formats.h"
#include "platform/ui/messages.h"
#include "widgets/Casewindow.h"
#include "widgets/Entrygrid.h"
#include "widgets/Names.h"
#include "widgets/Valuelist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

// CustomizeWindowHint drops the default decorations, so only the listed title bar and close button
// are requested.
TRowDialog::TRowDialog(QWidget *owner, Mode mode)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mode_(mode)
{
    setModal(true);
}

// Kept until "OK": the key is passed by reference to the handler, which may overwrite it with a
// newly drawn key.
void TRowDialog::setup(const QString &key, StoreHandler store)
{
    key_ = key;
    store_ = std::move(store);
}

// Must run before any connection to okButton_, since the pointer stays null until here; subclasses
// call it before wiring their pickers' Enter to "OK". OK is the default button, so Enter in a line
// edit clicks it. Cancel rejects directly, without the handler and without touching failed_.
QHBoxLayout *TRowDialog::MakeButtons()
{
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    cancelButton_ = new QPushButton(QStringLiteral("Anuluj"), this);
    okButton_->setDefault(true);
    SetObjectNames({{okButton_, "okButton"}, {cancelButton_, "cancelButton"}});
    connect(okButton_, &QPushButton::clicked, this, [this] { okButtonClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(okButton_);
    bar->addWidget(cancelButton_);
    return bar;
}

// The caption is applied again on every activation and show, on top of the constructors' own
// setWindowTitle, before the base class handles the event.
bool TRowDialog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        setWindowTitle(Caption());
    return QDialog::event(event);
}

// Trace: a refused check returns with the dialog open. Outcome::Stay also leaves it open, but key_
// keeps whatever the handler wrote into it. Failed sets failed_ and rejects, Stored accepts. This
// lets the caller tell a failed statement (Rejected, failed() true) from a plain cancel (Rejected,
// failed() false).
void TRowDialog::okButtonClick()
{
    if (!CheckInput())
        return;
    // Without a handler the row counts as stored and the dialog closes with OK.
    const Outcome outcome = store_ ? store_(*this, key_) : Outcome::Stored;
    if (outcome == Outcome::Stay)
        return;
    failed_ = outcome == Outcome::Failed;
    done(failed_ ? QDialog::Rejected : QDialog::Accepted);
}

// ---------------------------------------------------------------------------

TDatedRowDialog::TDatedRowDialog(QWidget *owner, Mode mode, ListKind kind, bool amounts)
    : TRowDialog(owner, mode), kind_(kind)
{
    // The amount row adds 23 pixels: 200 high with it, 177 without. The starting size is also the
    // minimum.
    const QSize size(292, amounts ? 200 : 177);
    resize(size);
    setMinimumSize(size);

    // The date starts at today; SetRow overwrites it when editing.
    dtData = new DatePicker(this);
    dtData->setDate(ui::today());
    dtData->show();
    eNotka = new QLineEdit(this);
    eNotka->setMaxLength(30);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Data:"), dtData);
    if (amounts) {
        eKwota = new QLineEdit(this);
        eKwota->setMaxLength(12);
        // Key presses in the amount field pass through eventFilter below before the field sees
        // them.
        eKwota->installEventFilter(this);
        form->addRow(QStringLiteral("Kwota:"), eKwota);
    }
    form->addRow(QStringLiteral("Uwagi:"), eNotka);
    // The amount field is created after the notes field is constructed, so the tab chain is set
    // explicitly to go date, amount, notes.
    if (eKwota) {
        setTabOrder(dtData, eKwota);
        setTabOrder(eKwota, eNotka);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(MakeButtons());
    SetObjectNames({{dtData, "dtData"}, {eKwota, "eKwota"}, {eNotka, "eNotka"}});
    // The picker hands Tab and Enter over: to the next control and to "OK".
    connect(dtData, &DatePicker::tabbed, this, [this](bool next) { focusNextPrevChild(next); });
    // Enter in the picker clicks OK, which is why MakeButtons has to run above.
    connect(dtData, &DatePicker::enterPressed, okButton_, &QPushButton::click);
    setWindowTitle(Caption());
}

// The amount field, not kind_ alone, picks the pair of names. With amounts, Koszty gives "Koszt
// prowadzenia" and any other kind "Wynagrodzenie radcy". Without amounts, Historia gives "Historia
// akt" and any other kind "Terminy rozpraw". Example: Koszty in Add mode reads "Koszt prowadzenia:
// Dodaj pozycję".
QString TDatedRowDialog::Caption() const
{
    QString name;
    if (eKwota)
        name = kind_ == ListKind::Koszty ? QStringLiteral("Koszt prowadzenia") : QStringLiteral("Wynagrodzenie radcy");
    else
        name = kind_ == ListKind::Historia ? QStringLiteral("Historia akt") : QStringLiteral("Terminy rozpraw");
    return name + (mode() == Mode::Add ? QStringLiteral(": Dodaj pozycję") : QStringLiteral(": Edytuj pozycję"));
}

// An empty amount stays empty instead of being normalized; the amount is ignored when the dialog
// has no amount field.
void TDatedRowDialog::SetRow(const QString &date, const QString &kwota, const QString &notka)
{
    dtData->setDate(text::parseDate(date));
    if (eKwota)
        eKwota->setText(kwota.isEmpty() ? kwota : NormalizeAmountText(kwota));
    eNotka->setText(notka);
}

// Parameter order: Kwota only when the field exists, then Data as date text, then Notka.
cases::TextParams TDatedRowDialog::Values() const
{
    cases::TextParams params;
    if (eKwota)
        params.append({QStringLiteral("Kwota"), eKwota->text()});
    params.append({QStringLiteral("Data"), text::dateText(dtData->date())});
    params.append({QStringLiteral("Notka"), eNotka->text()});
    return params;
}

// Called only when eKwota exists. A refusal reports the error and puts the focus back in the
// field. An accepted amount is rewritten in normalized form, so Values reads the normalized text.
bool TDatedRowDialog::CheckAmount()
{
    switch (CheckAmountText(eKwota->text())) {
    case AmountCheck::Invalid:
        ui::error(QStringLiteral("Pola \"Kwota\" zawiera niepoprawną wartość"), this);
        eKwota->setFocus();
        return false;
    case AmountCheck::OutOfRange:
        ui::error(QStringLiteral("Przekroczono zakres w polu \"Kwota\""), this);
        eKwota->setFocus();
        return false;
    case AmountCheck::Valid: break;
    }
    eKwota->setText(NormalizeAmountText(eKwota->text()));
    return true;
}

// The amount is checked before the notes; RefuseUnencodableText returns true when it refused,
// hence the negation.
bool TDatedRowDialog::CheckInput()
{
    if (eKwota && !CheckAmount())
        return false;
    return !RefuseUnencodableText(eNotka->text(), QStringLiteral("Uwagi"), eNotka, this);
}

// Only key presses in the amount field are filtered. Keys with no typed character and Enter pass
// on, so Enter still reaches the default "OK". A refused key beeps and is swallowed. The point
// case inserts "." in place of the typed character. Accepted keys go to the field unchanged.
bool TDatedRowDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eKwota && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QChar c = TypedChar(key);
        if (c.isNull() || IsEnterKey(key))
            return false;
        switch (FilterAmountKey(c, true)) {
        case AmountKey::Refuse: ui::beep(); return true;
        case AmountKey::Point: eKwota->insert(QStringLiteral(".")); return true;
        case AmountKey::Accept: return false;
        }
    }
    return TRowDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TOsobaRowDialog::TOsobaRowDialog(QWidget *owner, Mode mode, ListKind kind, bool firma)
    : TRowDialog(owner, mode), kind_(kind)
{
    // The 10-point font set on the group box is inherited by the labels and fields created inside
    // it.
    dataBox_ = new QGroupBox(QStringLiteral("Dane"), this);
    QFont font = dataBox_->font();
    font.setPointSize(10);
    dataBox_->setFont(font);
    eFirma = new QLineEdit(dataBox_);
    eFirma->setMaxLength(50);
    eNazwisko = new QLineEdit(dataBox_);
    eNazwisko->setMaxLength(30);
    eImie = new QLineEdit(dataBox_);
    eImie->setMaxLength(25);
    lbFirma = new QLabel(QStringLiteral("Firma:"), dataBox_);
    lbFirma->setBuddy(eFirma);
    auto *form = new QFormLayout(dataBox_);
    form->addRow(lbFirma, eFirma);
    form->addRow(QStringLiteral("Nazwisko:"), eNazwisko);
    form->addRow(QStringLiteral("Imię:"), eImie);
    // In person mode the company row is hidden and unusable; the other rows
    // keep their distance to the bottom edge.
    lbFirma->setVisible(firma);
    eFirma->setVisible(firma);
    lbFirma->setEnabled(firma);
    eFirma->setEnabled(firma);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dataBox_);
    layout->addStretch(1);
    layout->addLayout(MakeButtons());
    // Fixed size, 35 pixels shorter when the company row is hidden.
    setFixedSize(330, firma ? 202 : 167);
    SetObjectNames(
        {{dataBox_, "dataBox"}, {lbFirma, "lbFirma"}, {eFirma, "eFirma"}, {eNazwisko, "eNazwisko"}, {eImie, "eImie"}});
    setWindowTitle(Caption());
}

// Powod gives "Powód"; any other kind gives "Pozwany".
QString TOsobaRowDialog::Caption() const
{
    return (kind_ == ListKind::Powod ? QStringLiteral("Powód") : QStringLiteral("Pozwany")) +
        (mode() == Mode::Add ? QStringLiteral(": Dodaj pozycję") : QStringLiteral(": Edytuj pozycję"));
}

void TOsobaRowDialog::SetRow(const QString &firma, const QString &nazwisko, const QString &imie)
{
    eFirma->setText(firma);
    eNazwisko->setText(nazwisko);
    eImie->setText(imie);
}

// Nazwa comes from the company field even when it is hidden, so it carries whatever SetRow put
// there.
cases::TextParams TOsobaRowDialog::Values() const
{
    return {{QStringLiteral("Nazwa"), eFirma->text()},
            {QStringLiteral("Nazwisko"), eNazwisko->text()},
            {QStringLiteral("Imie"), eImie->text()}};
}

// The three texts are passed in the order company, surname, first name.
QString TOsobaRowDialog::Piece() const
{
    return PartyItemText({eFirma->text(), eNazwisko->text(), eImie->text()});
}

// A party needs at least one non-empty field. The focus goes to the company field when it is
// usable, else to the surname. The encoding checks stop at the first refused field, in the order
// company, surname, first name.
bool TOsobaRowDialog::CheckInput()
{
    if (eFirma->text().isEmpty() && eNazwisko->text().isEmpty() && eImie->text().isEmpty()) {
        ui::warning(QStringLiteral("Należy uzupełnić przynajmniej jedno pole"), this);
        (eFirma->isEnabled() ? eFirma : eNazwisko)->setFocus();
        return false;
    }
    return !RefuseUnencodableText(eFirma->text(), QStringLiteral("Firma"), eFirma, this) &&
        !RefuseUnencodableText(eNazwisko->text(), QStringLiteral("Nazwisko"), eNazwisko, this) &&
        !RefuseUnencodableText(eImie->text(), QStringLiteral("Imię"), eImie, this);
}

// ---------------------------------------------------------------------------

namespace {

// The units of a deadline's length, each with its letter as its data.
QComboBox *unitList(QWidget *parent)
{
    // The items hold the units in the order days, weeks, months, years, with the unit's name as
    // text and its letter as item data; selectUnit and selectedUnit match on that letter.
    auto *box = new QComboBox(parent);
    for (cases::DeadlineUnit unit : {cases::DeadlineUnit::Days, cases::DeadlineUnit::Weeks, cases::DeadlineUnit::Months,
                                     cases::DeadlineUnit::Years})
        box->addItem(cases::DeadlineUnitName(unit), QString(cases::DeadlineUnitLetter(unit)));
    return box;
}

void selectUnit(QComboBox *box, cases::DeadlineUnit unit)
{
    // An unknown letter makes findData return -1, which leaves the box with no selection.
    box->setCurrentIndex(box->findData(QString(cases::DeadlineUnitLetter(unit))));
}

cases::DeadlineUnit selectedUnit(const QComboBox *box)
{
    // No selection or an unrecognized letter falls back to days.
    return cases::DeadlineUnitFromLetter(box->currentData().toString()).value_or(cases::DeadlineUnit::Days);
}

} // namespace

TDeadlineRowDialog::TDeadlineRowDialog(QWidget *owner, Mode mode, const std::vector<cases::DeadlineKind> &kinds)
    : TRowDialog(owner, mode), kinds_(kinds)
{
    setObjectName(mode == Mode::Add ? QStringLiteral("TerminProcesowyDodaj") : QStringLiteral("TerminProcesowyEdytuj"));
    // Items are added in kinds_ order, so a combo index is also an index into kinds_, which
    // KindChosen relies on.
    cbCzynnosc_ = ValueList(100, this);
    for (const cases::DeadlineKind &kind : kinds_)
        cbCzynnosc_->addItem(kind.name);
    // Nothing is chosen at the start: no index and no edit text.
    cbCzynnosc_->setCurrentIndex(-1);
    cbCzynnosc_->clearEditText();
    // Each picker starts at today and passes Tab on. Enter is wired later, at the loop after
    // MakeButtons, because okButton_ does not exist yet.
    auto picker = [this] {
        auto *p = new DatePicker(this);
        p->setDate(ui::today());
        p->show();
        // The picker hands Tab and Enter over: to the next control and to "OK".
        connect(p, &DatePicker::tabbed, this, [this](bool next) { focusNextPrevChild(next); });
        return p;
    };
    dtOdDnia_ = picker();
    rbDlugosc_ = new QRadioButton(QStringLiteral("&Długość:"), this);
    rbDlugosc_->setChecked(true);
    eDlugosc_ = new QLineEdit(this);
    eDlugosc_->setMaxLength(5);
    eDlugosc_->setMaximumWidth(60);
    cbJednostka_ = unitList(this);
    rbTerminSadowy_ = new QRadioButton(QStringLiteral("&Termin sądowy: dnia"), this);
    dtTerminSadowy_ = picker();
    // Output only: Recount fills it, and it is left out of the tab chain.
    eUplywa_ = new QLineEdit(this);
    eUplywa_->setReadOnly(true);
    eUplywa_->setFocusPolicy(Qt::NoFocus);
    QFont bold = eUplywa_->font();
    bold.setBold(true);
    eUplywa_->setFont(bold);
    cbWykonano_ = new QCheckBox(QStringLiteral("&Wykonano:"), this);
    dtWykonano_ = picker();
    eUwagi_ = new QLineEdit(this);
    eUwagi_->setMaxLength(100);

    auto *lengthRow = new QHBoxLayout;
    lengthRow->addWidget(eDlugosc_);
    lengthRow->addWidget(cbJednostka_);
    lengthRow->addStretch(1);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *czynnoscLabel = new QLabel(QStringLiteral("&Czynność:"), this);
    czynnoscLabel->setBuddy(cbCzynnosc_);
    auto *odDniaLabel = new QLabel(QStringLiteral("&Od dnia:"), this);
    odDniaLabel->setBuddy(dtOdDnia_);
    auto *uwagiLabel = new QLabel(QStringLiteral("&Uwagi:"), this);
    uwagiLabel->setBuddy(eUwagi_);
    form->addRow(czynnoscLabel, cbCzynnosc_);
    form->addRow(odDniaLabel, dtOdDnia_);
    form->addRow(rbDlugosc_, lengthRow);
    form->addRow(rbTerminSadowy_, dtTerminSadowy_);
    form->addRow(QStringLiteral("Upływa:"), eUplywa_);
    form->addRow(cbWykonano_, dtWykonano_);
    form->addRow(uwagiLabel, eUwagi_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(MakeButtons());
    for (DatePicker *p : {dtOdDnia_, dtTerminSadowy_, dtWykonano_})
        connect(p, &DatePicker::enterPressed, okButton_, &QPushButton::click);
    // The explicit chain skips the read-only "Upływa" field.
    setTabOrder(cbCzynnosc_, dtOdDnia_);
    setTabOrder(dtOdDnia_, rbDlugosc_);
    setTabOrder(rbDlugosc_, eDlugosc_);
    setTabOrder(eDlugosc_, cbJednostka_);
    setTabOrder(cbJednostka_, rbTerminSadowy_);
    setTabOrder(rbTerminSadowy_, dtTerminSadowy_);
    setTabOrder(dtTerminSadowy_, cbWykonano_);
    setTabOrder(cbWykonano_, dtWykonano_);
    setTabOrder(dtWykonano_, eUwagi_);
    setTabOrder(eUwagi_, okButton_);
    setTabOrder(okButton_, cancelButton_);
    SetObjectNames({{cbCzynnosc_, "cbCzynnosc"},
                    {dtOdDnia_, "dtOdDnia"},
                    {rbDlugosc_, "rbDlugosc"},
                    {eDlugosc_, "eDlugosc"},
                    {cbJednostka_, "cbJednostka"},
                    {rbTerminSadowy_, "rbTerminSadowy"},
                    {dtTerminSadowy_, "dtTerminSadowy"},
                    {eUplywa_, "eUplywa"},
                    {cbWykonano_, "cbWykonano"},
                    {dtWykonano_, "dtWykonano"},
                    {eUwagi_, "eUwagi"}});

    // The typed text picks a kind only on an exact, case-sensitive match of its name. Anything
    // else gives -1, which KindChosen ignores, so free text leaves the length untouched.
    connect(cbCzynnosc_, &QComboBox::editTextChanged, this, [this](const QString &text) {
        KindChosen(cbCzynnosc_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    });
    connect(dtOdDnia_, &QDateEdit::dateChanged, this, [this] { Recount(); });
    connect(dtTerminSadowy_, &QDateEdit::dateChanged, this, [this] { Recount(); });
    connect(eDlugosc_, &QLineEdit::textChanged, this, [this] { Recount(); });
    connect(cbJednostka_, &QComboBox::currentIndexChanged, this, [this] { Recount(); });
    // toggled fires on both checking and unchecking, so choosing either radio button reaches
    // ModeChanged.
    connect(rbDlugosc_, &QRadioButton::toggled, this, [this] { ModeChanged(); });
    connect(cbWykonano_, &QCheckBox::toggled, dtWykonano_, &QWidget::setEnabled);
    // Matches the unchecked "Wykonano" box; from here on the box's toggle drives the picker.
    dtWykonano_->setEnabled(false);
    // Called once so the enabled states fit the initially checked length mode and "Upływa" gets
    // its first value.
    ModeChanged();
    resize(440, 300);
    setMinimumSize(400, 280);
    cbCzynnosc_->setFocus();
    setWindowTitle(Caption());
}

QString TDeadlineRowDialog::Caption() const
{
    return QStringLiteral("Terminy procesowe") +
        (mode() == Mode::Add ? QStringLiteral(": Dodaj pozycję") : QStringLiteral(": Edytuj pozycję"));
}

// Example: a kind with count 14 in days switches to length mode, sets "14" and selects days. This
// overwrites whatever length was there.
void TDeadlineRowDialog::KindChosen(int index)
{
    if (index < 0 || index >= int(kinds_.size()))
        return;
    const cases::DeadlineKind &kind = kinds_[size_t(index)];
    rbDlugosc_->setChecked(true);
    eDlugosc_->setText(QString::number(kind.count));
    selectUnit(cbJednostka_, kind.unit);
}

void TDeadlineRowDialog::ModeChanged()
{
    // Length mode enables the length and unit and disables the court date; court mode does the
    // reverse. The end is then recomputed, since the mode decides which entries count.
    const bool length = rbDlugosc_->isChecked();
    eDlugosc_->setEnabled(length);
    cbJednostka_->setEnabled(length);
    dtTerminSadowy_->setEnabled(!length);
    Recount();
}

// Both the length and the court date are collected whatever the mode; courtDate tells the check
// which to use.
cases::DeadlineInput TDeadlineRowDialog::Input() const
{
    cases::DeadlineInput in;
    in.czynnosc = cbCzynnosc_->currentText();
    in.odDnia = dtOdDnia_->date();
    in.courtDate = rbTerminSadowy_->isChecked();
    in.length = eDlugosc_->text();
    in.unit = selectedUnit(cbJednostka_);
    in.terminSadowy = dtTerminSadowy_->date();
    return in;
}

QString TDeadlineRowDialog::EndText() const
{
    cases::DeadlineInput in = Input();
    // Only the dates and length are judged for the end date, so a missing or refused activity
    // cannot blank "Upływa".
    in.czynnosc = QStringLiteral("-"); // the end does not depend on it
    const cases::DeadlineCheck c = cases::CheckDeadline(in);
    // A refused input shows an empty end. An accepted one shows the date and its Polish day name,
    // QLocale's dayName taking Monday as 1 like QDate::dayOfWeek.
    if (!c.accepted())
        return {};
    return text::dateText(c.end) + QStringLiteral(", ") +
        QLocale(QLocale::Polish, QLocale::Poland).dayName(c.end.dayOfWeek());
}

void TDeadlineRowDialog::Recount()
{
    eUplywa_->setText(EndText());
}

void TDeadlineRowDialog::SetRow(const Row &row)
{
    // The row's own length stays: its name is set first.
    cbCzynnosc_->setEditText(row.czynnosc);
    dtOdDnia_->setDate(text::parseDate(row.odDnia));
    const bool court = !row.terminSadowy.isEmpty();
    (court ? rbTerminSadowy_ : rbDlugosc_)->setChecked(true);
    eDlugosc_->setText(row.dlugosc);
    // An unknown unit letter keeps the unit already selected.
    if (const std::optional<cases::DeadlineUnit> unit = cases::DeadlineUnitFromLetter(row.jednostka))
        selectUnit(cbJednostka_, *unit);
    // Empty dates leave the pickers at today; an empty Wykonano leaves the box unchecked and its
    // picker disabled.
    if (court)
        dtTerminSadowy_->setDate(text::parseDate(row.terminSadowy));
    cbWykonano_->setChecked(!row.wykonano.isEmpty());
    if (!row.wykonano.isEmpty())
        dtWykonano_->setDate(text::parseDate(row.wykonano));
    eUwagi_->setText(row.uwagi);
    Recount();
}

// Relies on CheckInput having accepted the input, which okButtonClick guarantees before any
// handler calls this. The length is the count as the check parsed it, not the raw text. Length and
// unit are empty in court mode and the court date is empty in length mode. "Upływa" is always the
// checked end date.
cases::TextParams TDeadlineRowDialog::Values() const
{
    const cases::DeadlineInput in = Input();
    const cases::DeadlineCheck c = cases::CheckDeadline(in);
    return {{QStringLiteral("Czynnosc"), in.czynnosc.trimmed()},
            {QStringLiteral("Od_dnia"), text::dateText(in.odDnia)},
            {QStringLiteral("Dlugosc"), in.courtDate ? QString() : QString::number(c.count)},
            {QStringLiteral("Jednostka"), in.courtDate ? QString() : QString(cases::DeadlineUnitLetter(in.unit))},
            {QStringLiteral("Termin_sadowy"), in.courtDate ? text::dateText(in.terminSadowy) : QString()},
            {QStringLiteral("Uplywa"), text::dateText(c.end)},
            {QStringLiteral("Wykonano"), cbWykonano_->isChecked() ? text::dateText(dtWykonano_->date()) : QString()},
            {QStringLiteral("Uwagi"), eUwagi_->text()}};
}

bool TDeadlineRowDialog::CheckInput()
{
    const cases::DeadlineCheck c = cases::CheckDeadline(Input());
    if (!c.accepted()) {
        ui::warning(c.message, this);
        // The refused field's name picks the focus; any other name, the activity included, falls
        // to the activity box.
        QWidget *focus = c.field == QStringLiteral("Od dnia") ? static_cast<QWidget *>(dtOdDnia_)
            : c.field == QStringLiteral("Długość")            ? static_cast<QWidget *>(eDlugosc_)
            : c.field == QStringLiteral("Termin sądowy")      ? static_cast<QWidget *>(dtTerminSadowy_)
                                                              : static_cast<QWidget *>(cbCzynnosc_);
        focus->setFocus();
        return false;
    }
    return !RefuseUnencodableText(cbCzynnosc_->currentText(), QStringLiteral("Czynność"), cbCzynnosc_, this) &&
        !RefuseUnencodableText(eUwagi_->text(), QStringLiteral("Uwagi"), eUwagi_, this);
}

// ---------------------------------------------------------------------------

TKindRowDialog::TKindRowDialog(QWidget *owner, Mode mode) : TRowDialog(owner, mode)
{
    setObjectName(mode == Mode::Add ? QStringLiteral("RodzajTerminuDodaj") : QStringLiteral("RodzajTerminuEdytuj"));
    eNazwa_ = new QLineEdit(this);
    eNazwa_->setMaxLength(100);
    eDlugosc_ = new QLineEdit(this);
    eDlugosc_->setMaxLength(5);
    eDlugosc_->setMaximumWidth(60);
    cbJednostka_ = unitList(this);
    // New kinds start in weeks; SetRow replaces this only with a known letter.
    selectUnit(cbJednostka_, cases::DeadlineUnit::Weeks);
    auto *lengthRow = new QHBoxLayout;
    lengthRow->addWidget(eDlugosc_);
    lengthRow->addWidget(cbJednostka_);
    lengthRow->addStretch(1);
    auto *nazwaLabel = new QLabel(QStringLiteral("&Nazwa:"), this);
    nazwaLabel->setBuddy(eNazwa_);
    auto *dlugoscLabel = new QLabel(QStringLiteral("&Długość:"), this);
    dlugoscLabel->setBuddy(eDlugosc_);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(nazwaLabel, eNazwa_);
    form->addRow(dlugoscLabel, lengthRow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(MakeButtons());
    SetObjectNames({{eNazwa_, "eNazwa"}, {eDlugosc_, "eDlugosc"}, {cbJednostka_, "cbJednostka"}});
    resize(400, 130);
    setWindowTitle(Caption());
}

QString TKindRowDialog::Caption() const
{
    return QStringLiteral("Rodzaje terminów") +
        (mode() == Mode::Add ? QStringLiteral(": Dodaj pozycję") : QStringLiteral(": Edytuj pozycję"));
}

void TKindRowDialog::SetRow(const QString &nazwa, const QString &dlugosc, const QString &jednostka)
{
    eNazwa_->setText(nazwa);
    eDlugosc_->setText(dlugosc);
    if (const std::optional<cases::DeadlineUnit> unit = cases::DeadlineUnitFromLetter(jednostka))
        selectUnit(cbJednostka_, *unit);
}

cases::TextParams TKindRowDialog::Values() const
{
    // The length is reparsed as an integer, so " 014 " is stored as "14". Text that is not a
    // number would give "0", but CheckInput refuses it first.
    return {{QStringLiteral("Nazwa"), eNazwa_->text().trimmed()},
            {QStringLiteral("Dlugosc"), QString::number(eDlugosc_->text().trimmed().toInt())},
            {QStringLiteral("Jednostka"), QString(cases::DeadlineUnitLetter(selectedUnit(cbJednostka_)))}};
}

bool TKindRowDialog::CheckInput()
{
    // A name made only of spaces counts as empty.
    if (eNazwa_->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Pole \"Nazwa\" nie może być puste."), this);
        eNazwa_->setFocus();
        return false;
    }
    int count = 0;
    // The count is computed but not used here; Values parses the text again.
    if (const std::optional<QString> refusal =
            cases::CheckDeadlineLength(eDlugosc_->text(), selectedUnit(cbJednostka_), count)) {
        ui::warning(*refusal, this);
        eDlugosc_->setFocus();
        return false;
    }
    return !RefuseUnencodableText(eNazwa_->text(), QStringLiteral("Nazwa"), eNazwa_, this);
}
