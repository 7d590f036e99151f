/*
 * Builds the non-modal filter dialog of the case register and turns its criteria into a WHERE
 * clause for the main window's case list. The constructor lays out two radio groups, a grid of
 * detail fields and the OK and Anuluj buttons, and FormCreate then fills the two value lists with
 * the distinct values of their Sprawy columns and sets the defaults. On OK, ComposeWhere checks
 * the region, the chosen list entries and the code page of every typed text, and then appends one
 * condition for each filled criterion. BitBtn9Click hands the result to Main and reloads the list;
 * only when that succeeds does it store Criteria() in Main and close the window. Because the
 * window deletes itself on close, Criteria and RestoreCriteria are what carry its state to the
 * next instance.
 */
#include "Frmsprawyfiltruj.h"

#include "platform/ui/errors.h"
#include "store/Datamodule.h"
#include "widgets/Entrygrid.h"
#include "register/Frmmain.h"
#include "widgets/Valuelist.h"

#include "platform/text/cp1250.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/text/formats.h"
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
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

TSprawyFiltruj *SprawyFiltruj = nullptr;

namespace {

// A typed text between the apostrophes of an SQL string literal.
QString quoted(const QString &text)
{
    // A copy is modified, so the caller's text stays as it was. For example, O'Neil becomes
    // O''Neil, which the literal reads back as a single apostrophe.
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A typed text inside a LIKE pattern, matched character for character: the
// wildcards % and _ and the escape character itself are escaped. `escape` is
// what follows the pattern's closing apostrophe: the ESCAPE clause when
// something was escaped, nothing otherwise (the pattern then reads as typed).
struct LikeText {
    // The text is already escaped and quoted, ready to sit between the pattern's apostrophes.
    QString pattern;
    // This is either empty or " ESCAPE '\'", to be appended right after the closing apostrophe.
    QString escape;
};

LikeText likeText(const QString &text)
{
    const QLatin1Char escapeChar('\\');
    QString escaped;
    // Twice the length is the worst case, reached when every character is escaped.
    escaped.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == escapeChar)
            escaped += escapeChar;
        escaped += c;
    }
    // An unchanged length means no character was escaped. For example, "12 A" returns its quoted
    // text with no clause, while "5%_x" becomes "5\%\_x" (7 characters against 5) and gets the
    // ESCAPE clause.
    if (escaped.size() == text.size())
        return {quoted(text), QString()};
    // Quoting runs after escaping; it only doubles apostrophes and leaves the backslashes alone.
    return {quoted(escaped), QStringLiteral(" ESCAPE '\\'")};
}

// The region as the statement takes it: a whole number within the range of
// the column (SMALLINT), written with digits and an optional sign only.
bool validRegion(const QString &text)
{
    // The pattern rejects spaces, decimal points and every other form before any parsing, and its
    // six-digit cap keeps the value far inside long long.
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]{1,6}$"));
    if (!shape.match(text).hasMatch())
        return false;
    long long value = 0;
    // The range of a qint16 is -32768 to 32767. For example, "40000" fits the pattern but fails
    // here.
    return text::parseInteger(text, value) && value >= std::numeric_limits<qint16>::min() &&
           value <= std::numeric_limits<qint16>::max();
}

} // namespace

TSprawyFiltruj::TSprawyFiltruj(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SprawyFiltruj"));
    setWindowTitle(QStringLiteral("Określ kryteria wyświetlania"));
    // With the hints given, the title bar has a close button but no minimize, maximize or help
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // close() deletes the object, so each opening builds a new window; only Criteria and
    // RestoreCriteria carry its state over.
    setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal, so the register stays usable while the window is open.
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
    // Each pair's pointer member receives its new button. All buttons of one call are children of
    // the same group box, so they exclude one another, and the two groups stay independent.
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
    radios(typ, {{&rbTypADM, QStringLiteral("Tylko sprawy ADM")},
                 {&rbTypInne, QStringLiteral("Tylko sprawy inne")},
                 {&rbTypWszystkie, QStringLiteral("Wszystkie sprawy")}});
    QGroupBox *etap = group("gbEtap", QStringLiteral("Etap"));
    radios(etap, {{&rbEtapPrzekazane, QStringLiteral("Przekazane do komornika")},
                  {&rbEtapNie, QStringLiteral("Nie przekazane do komornika")},
                  {&rbEtapWszystkie, QStringLiteral("Wszystkie sprawy")}});
    // The lambda gives the buttons no names, so they are named here.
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
        if (!caption.isEmpty()) {
            auto *label = new QLabel(caption, details);
            // The label's name is "lb" plus the field's name without its prefix: one letter is
            // dropped for names starting with 'e' and two otherwise. For example, "eZO" gives
            // "lbZO" and "cbRodzaj" gives "lbRodzaj".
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
    eZO = edit(8);
    cbRodzaj = ValueList(30, details);
    eNazwisko = edit(30);
    eImie = edit(25);
    eNazwa = edit(50);
    eAdres = edit(40);
    // With at most two characters, a typed region never comes near the qint16 bounds that
    // validRegion checks.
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
    // The minimum width keeps the check box caption from being clipped in the narrow label column.
    cbTermin->setMinimumWidth(cbTermin->sizeHint().width());
    grid->addWidget(cbTermin, 5, 0);
    dtTermin->setObjectName(QStringLiteral("dtTermin"));
    dtTermin->setFont(fields);
    dtTermin->setMinimumWidth(170);
    // The picker spans columns 1 to 3, aligned left, so it is not stretched across the whole row.
    grid->addWidget(dtTermin, 5, 1, 1, 3, Qt::AlignLeft);
    eZO->setMaximumWidth(90);
    eRejon->setMaximumWidth(40);
    // The empty row takes the spare height, which keeps the field rows packed at the top.
    grid->setRowStretch(6, 1);
    layout->addWidget(details, 1);
    connect(cbTermin, &QCheckBox::clicked, this, [this] { cbTerminClick(); });

    // The bottom panel.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 6, 0, 8);
    BitBtn9 = new QPushButton(QStringLiteral("OK"), panel);
    BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
    // Enter in a line edit presses OK.
    BitBtn9->setDefault(true);
    BitBtn10 = new QPushButton(QStringLiteral("Anuluj"), panel);
    BitBtn10->setObjectName(QStringLiteral("BitBtn10"));
    // With autoDefault off, focus on Anuluj does not make it the default, so Enter still presses
    // OK.
    BitBtn10->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn9);
    buttons->addSpacing(16);
    buttons->addWidget(BitBtn10);
    buttons->addStretch(1);
    layout->addWidget(panel);
    // The load failure that BitBtn9Click rethrows ends in the standard error box, and the window
    // stays open.
    connect(BitBtn9, &QPushButton::clicked, this, [this] { ui::guarded([this] { BitBtn9Click(); }); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });

    // The tab order follows the layout: both radio groups, the left column of fields, the right
    // column, the date row, then the buttons.
    const QList<QWidget *> order = {rbTypADM, rbTypInne, rbTypWszystkie, rbEtapPrzekazane, rbEtapNie,
                                    rbEtapWszystkie, eZO, cbRodzaj, eNazwisko, eImie, eNazwa, eAdres, eRejon,
                                    cbMiejscowosc, eSygnatura, cbTermin, dtTermin, BitBtn9, BitBtn10};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // FormCreate runs last, because it needs every widget to exist already.
    FormCreate();
}

TSprawyFiltruj::~TSprawyFiltruj() = default;

void TSprawyFiltruj::FormCreate()
{
    // Only the Etap group gets a default here. The Typ group is left to SelectView or
    // RestoreCriteria; with none of its buttons checked, ComposeWhere adds no type condition.
    rbEtapWszystkie->setChecked(true);
    sql::Query *q = DM->Query;
    // DM->Query is shared, so it is closed before it is set to Transaction1 and given the two list
    // statements.
    DM->CloseQuery(q);
    q->setTransaction(DM->Transaction1);
    FillValueList(cbRodzaj, q, QStringLiteral("Select Distinct Rodzaj_Sprawy from Sprawy order by Rodzaj_Sprawy"),
                  QStringLiteral("Rodzaj_Sprawy"), true);
    FillValueList(cbMiejscowosc, q, QStringLiteral("Select Distinct Miejscowosc from Sprawy order by Miejscowosc"),
                  QStringLiteral("Miejscowosc"), false);
    cbTermin->setChecked(false);
    // Today's date is preset while the picker stays disabled until the check box is ticked.
    dtTermin->setDate(ui::today());
    dtTermin->setEnabled(false);
}

void TSprawyFiltruj::cbTerminClick()
{
    dtTermin->setEnabled(cbTermin->isChecked());
}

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
    // A negative index means that no list entry is selected, and the text is then stored empty.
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
    // The position is stored so that RestoreCriteria can put the next window where this one stood.
    c.Left = pos().x();
    c.Top = pos().y();
    return c;
}

void TSprawyFiltruj::RestoreCriteria(const TFilterCriteria &c)
{
    // Setting placed_ before the window is shown keeps showEvent from centring it over the
    // restored position.
    move(c.Left, c.Top);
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
    // When no date was chosen, the check box and picker keep FormCreate's state: unchecked,
    // disabled and set to today.
    if (c.TerminWybrany) {
        cbTermin->setChecked(true);
        dtTermin->setEnabled(true);
        dtTermin->setDate(c.Termin);
    }
}

void TSprawyFiltruj::SelectView(const QString &viewName)
{
    // Any name other than "ADM" or "Inne" selects all cases.
    if (viewName == QLatin1String("ADM"))
        rbTypADM->setChecked(true);
    else if (viewName == QLatin1String("Inne"))
        rbTypInne->setChecked(true);
    else
        rbTypWszystkie->setChecked(true);
}

bool TSprawyFiltruj::ComposeWhere(QString &where)
{
    // The cursor is reset because OK may be running under the busy cursor. Returning false makes
    // the caller stop before anything is loaded.
    auto refuse = [this](const QString &text, QWidget *field) {
        ui::setDefaultCursor();
        ui::warning(text, this);
        field->setFocus();
        return false;
    };
    const QString and_ = QStringLiteral(" AND\n");
    // Every condition ends with and_. At the end, a w that is still "WHERE " gives an empty where;
    // otherwise the last 5 characters, the final " AND\n", are chopped off.
    QString w = QStringLiteral("WHERE ");

    // ADM cases are those with a region. "Wszystkie" adds no condition.
    if (rbTypADM->isChecked())
        w += QStringLiteral("Rejon IS NOT NULL") + and_;
    else if (rbTypInne->isChecked())
        w += QStringLiteral("Rejon IS NULL") + and_;

    // The stage is told by whether Data_komornika is set.
    if (rbEtapPrzekazane->isChecked())
        w += QStringLiteral("Data_komornika IS NOT NULL") + and_;
    else if (rbEtapNie->isChecked())
        w += QStringLiteral("Data_komornika IS NULL") + and_;

    const QString region = eRejon->text();
    if (!region.isEmpty()) {
        if (!validRegion(region))
            return refuse(QStringLiteral("Podany rejon jest nieprawidłowy"), eRejon);
        // The region goes in unquoted, as the number it was checked to be. For example, "7" gives
        // "Rejon = 7".
        w += QStringLiteral("Rejon = ") + region + and_;
    }

    const int kind = SelectedEntry(cbRodzaj);
    // A typed text that matches no entry is refused; an empty text adds no condition.
    if (kind < 0 && !cbRodzaj->currentText().isEmpty())
        return refuse(QStringLiteral("Rodzaj sprawy jest nieprawidłowy"), cbRodzaj);
    const int town = SelectedEntry(cbMiejscowosc);
    if (town < 0 && !cbMiejscowosc->currentText().isEmpty())
        return refuse(QStringLiteral("Miejscowość jest nieprawidłowa"), cbMiejscowosc);

    // A character the database's code page lacks is in no stored text; the
    // statement could not even carry it.
    const std::pair<QLineEdit *, QString> typed[] = {
        {eZO, QStringLiteral("ZO")},           {eNazwisko, QStringLiteral("Nazwisko")},
        {eImie, QStringLiteral("Imię")},       {eNazwa, QStringLiteral("Nazwa firmy")},
        {eAdres, QStringLiteral("Adres lokalu")}, {eSygnatura, QStringLiteral("Sygnatura akt")},
    };
    for (const auto &[box, caption] : typed) {
        const QString text = box->text();
        // Every typed field is checked before any of its text goes into the statement.
        const qsizetype at = text::firstUnencodable(text);
        if (at < 0)
            continue;
        // When the character is a surrogate pair, both halves are taken, so the message shows the
        // whole character rather than half of it.
        const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        return refuse(QStringLiteral("Pole \"%1\" zawiera znak \"%2\", którego nie ma w kodowaniu bazy danych "
                                     "(Windows-1250), więc żadna sprawa go nie zawiera.\n"
                                     "Usuń ten znak lub zastąp go innym.")
                          .arg(caption, text.mid(at, length)),
                      box);
    }

    // The entry's own item text is used, not the text typed in the combo box.
    if (kind >= 0)
        w += QStringLiteral("Rodzaj_Sprawy = '") + quoted(cbRodzaj->itemText(kind)) + QLatin1Char('\'') + and_;
    if (town >= 0)
        w += QStringLiteral("Miejscowosc = '") + quoted(cbMiejscowosc->itemText(town)) + QLatin1Char('\'') + and_;

    if (cbTermin->isChecked())
        w += QStringLiteral("Lp IN (Select Lp_Sprawy FROM Terminy WHERE Data = '") + text::dateText(dtTermin->date()) +
             QStringLiteral("')") + and_;

    if (!eAdres->text().isEmpty()) {
        const LikeText t = likeText(eAdres->text());
        // A % on both sides makes this a "contains" match. For example, "10%" gives "Adres like
        // '%10\%%' ESCAPE '\'".
        w += QStringLiteral("Adres like '%") + t.pattern + QStringLiteral("%'") + t.escape + and_;
    }
    if (!eSygnatura->text().isEmpty()) {
        const LikeText t = likeText(eSygnatura->text());
        const QString contains = QStringLiteral(" like '%") + t.pattern + QStringLiteral("%'") + t.escape;
        // A case matches when any of its three signature columns contains the text.
        w += QStringLiteral("( Sygnatura1") + contains + QStringLiteral(" OR Sygnatura2") + contains +
             QStringLiteral(" OR Sygnatura3") + contains + QLatin1Char(')') + and_;
    }
    if (!eZO->text().isEmpty()) {
        const LikeText t = likeText(eZO->text());
        w += QStringLiteral("ZO like '%") + t.pattern + QStringLiteral("%'") + t.escape + and_;
    }
    // A person's name: the start of the name of one plaintiff or one defendant.
    const std::pair<QLineEdit *, const char *> names[] = {
        {eNazwisko, "Nazwisko"}, {eImie, "Imie"}, {eNazwa, "Nazwa"}};
    for (const auto &[box, column] : names) {
        if (box->text().isEmpty())
            continue;
        const LikeText t = likeText(box->text());
        // There is no leading %, so this is a prefix match; the closing parenthesis ends the
        // subquery opened below. For example, Nazwisko "Ab" gives "( Lp IN (SELECT Lp_Sprawy from
        // Powods WHERE Nazwisko like 'Ab%') OR Lp IN (SELECT Lp_Sprawy from Pozwani WHERE Nazwisko
        // like 'Ab%') )".
        const QString begins = QString::fromLatin1(column) + QStringLiteral(" like '") + t.pattern +
                               QStringLiteral("%'") + t.escape + QLatin1Char(')');
        w += QStringLiteral("( Lp IN (SELECT Lp_Sprawy from Powods WHERE ") + begins + QStringLiteral(" OR ") +
             QStringLiteral("Lp IN (SELECT Lp_Sprawy from Pozwani WHERE ") + begins + QStringLiteral(" )") + and_;
    }

    where = w == QLatin1String("WHERE ") ? QString() : w.chopped(5);
    return true;
}

void TSprawyFiltruj::BitBtn9Click()
{
    QString where;
    // After a refusal, or when there is no main window, nothing changes and the window stays open.
    if (!ComposeWhere(where) || !Main)
        return;

    // The list with the filter. Should it fail to load, the register goes
    // back to the statement it showed, and the window stays open.
    const QString before = Main->WhereText;
    Main->WhereText = where;
    Main->RebuildSql = true;
    // The current row's Lp is recorded before the list is reloaded.
    Main->CurrentLp = Main->CurrentRowLp();
    try {
        Main->LoadCaseList();
    } catch (...) {
        Main->WhereText = before;
        Main->RebuildSql = true;
        // A failure of the second load is dropped; throw rethrows the first one to ui::guarded.
        try {
            Main->LoadCaseList();
        } catch (...) {
            // The first failure is the one to show.
        }
        throw;
    }
    Main->Grid->setFocus();

    // The filter state is recorded only after the filtered list has loaded.
    Main->FilterActive = true;
    Main->FilterCriteria = Criteria();
    Main->ShowFiltered();
    // close() also deletes the window, because of WA_DeleteOnClose.
    close();
}

void TSprawyFiltruj::BitBtn10Click()
{
    close();
}

void TSprawyFiltruj::keyPressEvent(QKeyEvent *event)
{
    // Escape presses "Anuluj".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through the button runs BitBtn10Click just as a click would. Escape with
        // modifiers, and every other key, go on to QDialog.
        event->accept();
        BitBtn10->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSprawyFiltruj::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // Centring happens on the first show only. The primary screen is used while the window has no
    // screen yet.
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // frameGeometry includes the title bar, so the whole frame is the part that gets centred.
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TSprawyFiltruj::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // FormClose runs only when the close was accepted and the window really goes.
    if (event->isAccepted())
        FormClose();
}

void TSprawyFiltruj::FormClose()
{
    // The window is destroyed (WA_DeleteOnClose); the next opening creates
    // it anew.
    FormDestroy();
}

void TSprawyFiltruj::FormDestroy()
{
    reference_.Release();
}
