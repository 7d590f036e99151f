/*
 * Builds the modal dialogs that add or change one row of a case: a dated row with an optional
 * amount, and a party. The base class supplies the OK and Cancel bar. OK first runs the subclass's
 * CheckInput, then the optional Store callback, whose Outcome keeps the dialog open, accepts it,
 * or rejects it with Failed set. Each subclass reports its fields through Values as named text
 * parameters. Callers fill those fields beforehand with SetRow. The title comes from Caption and
 * is set again whenever the dialog is shown or activated.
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

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The window hints leave only a title and a close button, with no minimize or maximize buttons.
TRowDialog::TRowDialog(QWidget *owner, Mode mode)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      DialogMode(mode)
{
    setModal(true);
}

// Subclasses must call this before wiring anything to BitBtn9, which does not exist until this
// runs.
QHBoxLayout *TRowDialog::MakeButtons()
{
    BitBtn9 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn10 = new QPushButton(QStringLiteral("Anuluj"), this);
    // As the default button, OK is also pressed by Enter in the line edits.
    BitBtn9->setDefault(true);
    SetObjectNames({{BitBtn9, "BitBtn9"}, {BitBtn10, "BitBtn10"}});
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    // Cancel skips every check and leaves Failed as it was.
    connect(BitBtn10, &QPushButton::clicked, this, &QDialog::reject);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(BitBtn9);
    bar->addWidget(BitBtn10);
    return bar;
}

bool TRowDialog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        setWindowTitle(Caption());
    return QDialog::event(event);
}

// Without a Store callback, a passing check counts as Stored and the dialog is accepted. Stay
// keeps the dialog open for another try. Failed closes it as Rejected but sets Failed, which tells
// it apart from Cancel.
void TRowDialog::BitBtn9Click()
{
    if (!CheckInput())
        return;
    const Outcome outcome = Store ? Store(*this) : Outcome::Stored;
    if (outcome == Outcome::Stay)
        return;
    Failed = outcome == Outcome::Failed;
    done(Failed ? QDialog::Rejected : QDialog::Accepted);
}

// ---------------------------------------------------------------------------

TDatedRowDialog::TDatedRowDialog(QWidget *owner, Mode mode, const QString &kind, bool amounts)
    : TRowDialog(owner, mode), Kind(kind)
{
    // The amount row adds 23 pixels of height, and the start size is also the minimum.
    const QSize size(292, amounts ? 200 : 177);
    resize(size);
    setMinimumSize(size);

    // A new row defaults to today's date.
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
        // Keys typed into the amount field pass through eventFilter below.
        eKwota->installEventFilter(this);
        form->addRow(QStringLiteral("Kwota:"), eKwota);
    }
    form->addRow(QStringLiteral("Uwagi:"), eNotka);
    // eKwota is created after eNotka, so by default Tab would visit the note first; this restores
    // the visual order Data, Kwota, Uwagi.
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
    // This needs BitBtn9, which MakeButtons created a few lines above.
    connect(dtData, &DatePicker::enterPressed, BitBtn9, &QPushButton::click);
    setWindowTitle(Caption());
}

QString TDatedRowDialog::Caption() const
{
    // Kind is compared in upper case, so "koszty" matches too, and any unmatched kind takes the
    // second name. Example: kind "historia" with no amount in add mode gives "Historia akt: Dodaj
    // pozycję".
    const QString upper = Kind.toUpper();
    QString name;
    if (eKwota)
        name = upper == QLatin1String("KOSZTY") ? QStringLiteral("Koszt prowadzenia") : QStringLiteral("Wynagrodzenie radcy");
    else
        name = upper == QLatin1String("HISTORIA") ? QStringLiteral("Historia akt") : QStringLiteral("Terminy rozpraw");
    return name + (DialogMode == Mode::Add ? QStringLiteral(": Dodaj pozycję") : QStringLiteral(": Edytuj pozycję"));
}

void TDatedRowDialog::SetRow(const QString &date, const QString &kwota, const QString &notka)
{
    dtData->setDate(text::parseDate(date));
    // An empty amount stays empty rather than being normalized.
    if (eKwota)
        eKwota->setText(kwota.isEmpty() ? kwota : NormalizeAmountText(kwota));
    eNotka->setText(notka);
}

// The keys are Kwota (only when the field exists), Data and Notka, with the date given as
// text::dateText text.
cases::TextParams TDatedRowDialog::Values() const
{
    cases::TextParams params;
    if (eKwota)
        params.append({QStringLiteral("Kwota"), eKwota->text()});
    params.append({QStringLiteral("Data"), text::dateText(dtData->date())});
    params.append({QStringLiteral("Notka"), eNotka->text()});
    return params;
}

// Callers must check that eKwota exists; CheckInput does. A valid amount is rewritten in
// normalized form, so Values reports that form.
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
    case AmountCheck::Valid:
        break;
    }
    eKwota->setText(NormalizeAmountText(eKwota->text()));
    return true;
}

// The amount is checked before the note, and the first refusal stops the check and leaves focus on
// that field.
bool TDatedRowDialog::CheckInput()
{
    if (eKwota && !CheckAmount())
        return false;
    return !RefuseUnencodableText(eNotka->text(), QStringLiteral("Uwagi"), eNotka, this);
}

bool TDatedRowDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eKwota && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QChar c = TypedChar(key);
        // Keys that type no character, such as arrows, pass untouched. Enter also passes, so it
        // still reaches the default OK button.
        if (c.isNull() || IsEnterKey(key))
            return false;
        switch (FilterAmountKey(c, true)) {
        case AmountKey::Refuse:
            ui::beep();
            return true;
        // The typed character is replaced by a "." and the original key is swallowed.
        case AmountKey::Point:
            eKwota->insert(QStringLiteral("."));
            return true;
        case AmountKey::Accept:
            return false;
        }
    }
    return TRowDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TOsobaRowDialog::TOsobaRowDialog(QWidget *owner, Mode mode, const QString &kind, bool firma)
    : TRowDialog(owner, mode), Kind(kind), Firma(firma)
{
    GroupBox1 = new QGroupBox(QStringLiteral("Dane"), this);
    // Child widgets of the group box inherit this 10-point font.
    QFont font = GroupBox1->font();
    font.setPointSize(10);
    GroupBox1->setFont(font);
    eFirma = new QLineEdit(GroupBox1);
    eFirma->setMaxLength(50);
    eNazwisko = new QLineEdit(GroupBox1);
    eNazwisko->setMaxLength(30);
    eImie = new QLineEdit(GroupBox1);
    eImie->setMaxLength(25);
    lbFirma = new QLabel(QStringLiteral("Firma:"), GroupBox1);
    lbFirma->setBuddy(eFirma);
    auto *form = new QFormLayout(GroupBox1);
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
    layout->addWidget(GroupBox1);
    layout->addStretch(1);
    layout->addLayout(MakeButtons());
    // The company row accounts for the 35 pixels between the two fixed heights.
    setFixedSize(330, firma ? 202 : 167);
    SetObjectNames({{GroupBox1, "GroupBox1"}, {lbFirma, "lbFirma"}, {eFirma, "eFirma"}, {eNazwisko, "eNazwisko"},
                    {eImie, "eImie"}});
    setWindowTitle(Caption());
}

QString TOsobaRowDialog::Caption() const
{
    // Only "POWOD", in any case, names the plaintiff; every other kind is captioned as the
    // defendant.
    return (Kind.toUpper() == QLatin1String("POWOD") ? QStringLiteral("Powód") : QStringLiteral("Pozwany"))
           + (DialogMode == Mode::Add ? QStringLiteral(": Dodaj pozycję") : QStringLiteral(": Edytuj pozycję"));
}

void TOsobaRowDialog::SetRow(const QString &firma, const QString &nazwisko, const QString &imie)
{
    eFirma->setText(firma);
    eNazwisko->setText(nazwisko);
    eImie->setText(imie);
}

// The company value is included even in person mode, where its field is hidden.
cases::TextParams TOsobaRowDialog::Values() const
{
    return {{QStringLiteral("Nazwa"), eFirma->text()},
            {QStringLiteral("Nazwisko"), eNazwisko->text()},
            {QStringLiteral("Imie"), eImie->text()}};
}

QString TOsobaRowDialog::Piece() const
{
    return PartyItemText({eFirma->text(), eNazwisko->text(), eImie->text()});
}

bool TOsobaRowDialog::CheckInput()
{
    // When all three fields are empty, focus goes to the company field if it is usable, otherwise
    // to the surname.
    if (eFirma->text().isEmpty() && eNazwisko->text().isEmpty() && eImie->text().isEmpty()) {
        ui::warning(QStringLiteral("Należy uzupełnić przynajmniej jedno pole"), this);
        (eFirma->isEnabled() ? eFirma : eNazwisko)->setFocus();
        return false;
    }
    // The fields are checked in order, and the first field refused stops the rest.
    return !RefuseUnencodableText(eFirma->text(), QStringLiteral("Firma"), eFirma, this)
           && !RefuseUnencodableText(eNazwisko->text(), QStringLiteral("Nazwisko"), eNazwisko, this)
           && !RefuseUnencodableText(eImie->text(), QStringLiteral("Imię"), eImie, this);
}
