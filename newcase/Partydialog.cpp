/*
 * Edits a list of parties, either persons (surname and first name) or companies (with an extra
 * company-name column), in an editable grid of 1 to 100 rows. The count field and its spinner set
 * the row count, and the Firma box switches between two and three columns while keeping the typed
 * text. A caption built from the rows is refreshed on each key release and on count changes. OK
 * keeps only non-empty rows, stores them in entries_ and accepts the dialog.
 */
#include "Partydialog.h"

#include "widgets/Entrygrid.h"
#include "platform/ui/beep.h"
#include "platform/text/formats.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int ColumnWidth = 202;
constexpr int PersonsWidth = 472;
// Works out to 674 pixels, so the company layout is exactly one column wider than the person
// layout.
constexpr int CompaniesWidth = PersonsWidth + ColumnWidth;
// Caps both the caption's typed length and the composed caption in ComposeDisplayText.
constexpr int DisplayLimit = 100;

} // namespace

TPartyDialog::TPartyDialog(QWidget *owner, const QString &caption, const QString &detailsCaption)
    : TGridDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    setModal(true);
    resize(PersonsWidth, 275);
    setMinimumSize(400, 269);

    GroupBox1 = new QGroupBox(QStringLiteral("Wyświetlanie"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    eWyswietlanie = new QLineEdit(GroupBox1);
    eWyswietlanie->setObjectName(QStringLiteral("eWyswietlanie"));
    eWyswietlanie->setMaxLength(DisplayLimit);
    // Click-only focus keeps the caption out of the Tab chain that is set up below.
    eWyswietlanie->setFocusPolicy(Qt::ClickFocus);
    auto *displayLayout = new QHBoxLayout(GroupBox1);
    displayLayout->addWidget(eWyswietlanie);

    GroupBox2 = new QGroupBox(detailsCaption, this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    cbFirma = new QCheckBox(QStringLiteral("Firma"), GroupBox2);
    cbFirma->setObjectName(QStringLiteral("cbFirma"));
    auto *countLabel = new QLabel(QStringLiteral("Ilość:"), GroupBox2);
    eIlosc = new QLineEdit(QStringLiteral("1"), GroupBox2);
    eIlosc->setObjectName(QStringLiteral("eIlosc"));
    eIlosc->setFixedWidth(45);
    countLabel->setBuddy(eIlosc);
    UpDown1 = new UpDown(GroupBox2);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(1, 100);
    UpDown1->setAssociate(eIlosc);

    Grid1 = new EntryGrid(GroupBox2);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setTitles({QStringLiteral("Nazwisko"), QStringLiteral("Imię")});
    Grid1->setColumnWidths(ColumnWidth);
    Grid1->setRowHeight(22);
    Grid1->setDataRowCount(1);
    Grid1->setCurrentCell(0, 0);
    // The box is still unchecked here, so this sets the person limits of 30 and 25 characters.
    applyLimits();

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(cbFirma);
    countRow->addStretch(1);
    countRow->addWidget(countLabel);
    countRow->addWidget(eIlosc);
    countRow->addSpacing(-4);
    countRow->addWidget(UpDown1);
    auto *detailsLayout = new QVBoxLayout(GroupBox2);
    detailsLayout->addLayout(countRow);
    detailsLayout->addWidget(Grid1, 1);

    QHBoxLayout *buttons = MakeButtons();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2, 1);
    layout->addLayout(buttons);

    setTabOrder(cbFirma, eIlosc);
    setTabOrder(eIlosc, Grid1);
    setTabOrder(Grid1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(eIlosc, &QLineEdit::textChanged, this, &TPartyDialog::eIloscChange);
    connect(cbFirma, &QCheckBox::toggled, this, &TPartyDialog::cbFirmaClick);
    // Returning true from this hook consumes the key, and Grid1KeyPress relies on that to stop
    // Enter and over-long input.
    Grid1->onKeyPress = [this](QKeyEvent *e) { return Grid1KeyPress(e); };
    connect(Grid1, &EntryGrid::keyReleased, this, &TPartyDialog::Grid1KeyUp);
    connect(BitBtn1, &QPushButton::clicked, this, &TPartyDialog::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    Grid1->setFocus();
}

TPartyDialog::~TPartyDialog() = default;

void TPartyDialog::setFirma(bool companies) { cbFirma->setChecked(companies); }
bool TPartyDialog::Firma() const { return cbFirma->isChecked(); }

void TPartyDialog::setDisplayText(const QString &text) { eWyswietlanie->setText(text); }
QString TPartyDialog::DisplayText() const { return eWyswietlanie->text(); }

void TPartyDialog::setEntries(const QVector<PartyEntry> &entries)
{
    if (entries.isEmpty() || entries.size() > 100)
        return;
    const int n = int(entries.size());
    setRows(n);
    for (int r = 0; r < n; ++r) {
        const PartyEntry &e = entries[r];
        QStringList cells = {e.Nazwisko, e.Imie};
        // The column layout is read from the checkbox, so setFirma must be called before
        // setEntries, or the company name is dropped and the cells land in the wrong columns.
        if (Firma())
            cells.prepend(e.Nazwa);
        for (int c = 0; c < cells.size(); ++c)
            setCell(r, c, cells[c]);
    }
}

QStringList TPartyDialog::rowCells(int row) const
{
    QStringList cells;
    for (int c = 0; c < Grid1->columnCount(); ++c)
        cells << Grid1->cellText(row, c);
    return cells;
}

void TPartyDialog::applyLimits()
{
    // The limits are per column: company name 50, surname 30, first name 25.
    const QVector<int> limits = Firma() ? QVector<int>{50, 30, 25} : QVector<int>{30, 25};
    for (int c = 0; c < limits.size(); ++c)
        Grid1->setColumnLimit(c, limits[c]);
}

void TPartyDialog::eIloscChange()
{
    long long n = 0;
    // Text that does not parse, such as an empty field while the user is typing, keeps the current
    // rows but still refreshes the caption.
    if (!text::parseInteger(eIlosc->text(), n)) {
        ComposeDisplayText();
        return;
    }
    // Out-of-range values are ignored without refreshing the caption.
    if (n < 1 || n > 100)
        return;
    Grid1->setDataRowCount(int(n));
    ComposeDisplayText();
}

void TPartyDialog::placeForWidth(int width, int dx)
{
    // Before the dialog is first shown it is still to be centred on its owner.
    if (isVisible() || testAttribute(Qt::WA_Moved)) {
        const QRect g = geometry();
        setGeometry(g.x() + dx, g.y(), width, g.height());
    } else {
        resize(width, height());
    }
}

void TPartyDialog::cbFirmaClick(bool companies)
{
    // The open editor is committed first, so the column shift copies what the user has just typed.
    Grid1->finishEditing();
    const int rows = Grid1->rowCount();
    if (companies) {
        placeForWidth(CompaniesWidth, -ColumnWidth / 2);
        Grid1->setColumnCount(3);
        Grid1->setColumnWidth(2, ColumnWidth);
        Grid1->setTitle(2, Grid1->title(1));
        Grid1->setTitle(1, Grid1->title(0));
        // The copy runs from the rightmost column down so that nothing is overwritten, and a row
        // ("Kowalski", "Jan") becomes ("", "Kowalski", "Jan").
        for (int r = 0; r < rows; ++r) {
            Grid1->setCellText(r, 2, Grid1->cellText(r, 1));
            Grid1->setCellText(r, 1, Grid1->cellText(r, 0));
        }
        Grid1->setTitle(0, QStringLiteral("Nazwa firmy"));
        for (int r = 0; r < rows; ++r)
            Grid1->setCellText(r, 0, QString());
    } else {
        placeForWidth(PersonsWidth, ColumnWidth / 2);
        Grid1->setTitle(0, Grid1->title(1));
        Grid1->setTitle(1, Grid1->title(2));
        // Cells move left before column 2 is dropped, so any company names in column 0 are
        // discarded.
        for (int r = 0; r < rows; ++r) {
            Grid1->setCellText(r, 0, Grid1->cellText(r, 1));
            Grid1->setCellText(r, 1, Grid1->cellText(r, 2));
        }
        Grid1->setColumnCount(2);
        Grid1->setTitle(0, QStringLiteral("Nazwisko"));
        Grid1->setTitle(1, QStringLiteral("Imię"));
    }
    applyLimits();
}

bool TPartyDialog::Grid1KeyPress(QKeyEvent *event)
{
    const int row = Grid1->currentRow(), col = Grid1->currentColumn();
    // Enter goes to the next column, then to the start of the next row, and stays put on the last
    // cell; it is always consumed so it never reaches the dialog.
    if (IsEnterKey(event)) {
        if (col < Grid1->columnCount() - 1)
            Grid1->setCurrentCell(row, col + 1);
        else if (row < Grid1->rowCount() - 1)
            Grid1->setCurrentCell(row + 1, 0);
        return true;
    }
    const QChar c = TypedChar(event);
    // Only printable characters are checked against the limit, so editing and navigation keys
    // still work on a full cell.
    if (!c.isNull() && c.unicode() >= 32) {
        const int limit = Grid1->columnLimit(col);
        if (limit > 0 && Grid1->currentText().size() >= limit) {
            ui::beep();
            return true;
        }
    }
    return false;
}

void TPartyDialog::Grid1KeyUp()
{
    ComposeDisplayText();
}

void TPartyDialog::ComposeDisplayText()
{
    QString result;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        const QString item = PartyItemText(rowCells(r));
        if (item.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += item;
    }
    // A 120-character caption becomes its first 97 characters plus "...", exactly 100 in all.
    if (result.size() > DisplayLimit)
        result = result.left(DisplayLimit - 3) + QStringLiteral("...");
    eWyswietlanie->setText(result);
}

void TPartyDialog::BitBtn1Click()
{
    // The open editor is committed first, so that its text counts towards the filled rows.
    Grid1->finishEditing();
    auto filled = [this](int row) {
        for (const QString &cell : rowCells(row))
            if (!cell.isEmpty())
                return true;
        return false;
    };

    int count = 0;
    for (int r = 0; r < Grid1->rowCount(); ++r)
        if (filled(r))
            ++count;
    if (count == 0) {
        ui::warning(QStringLiteral("Musisz uzupełnić przynajmniej jedną pozycję"), this);
        return;
    }
    // The caption is checked on its own, because the user can clear it even when rows are filled.
    if (eWyswietlanie->text().isEmpty()) {
        ui::warning(QStringLiteral("Pole Wyświetlanie nie może zostać puste"), this);
        return;
    }

    QVector<PartyEntry> entries;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        if (!filled(r))
            continue;
        const QStringList cells = rowCells(r);
        // A row counts as filled if any one of its cells is non-empty, and person rows get an
        // empty company name.
        if (Firma())
            entries.append({cells[0], cells[1], cells[2]});
        else
            entries.append({QString(), cells[0], cells[1]});
    }
    if (entries.size() > count) {
        ui::error(QStringLiteral("Wystąpił nieznany błąd"), this);
        return;
    }
    // entries_ changes only on a successful OK, so cancelling leaves the previous list in place.
    entries_ = entries;
    accept();
}
