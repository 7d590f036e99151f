/*
 * Shows and edits one case's procedural deadlines in the shared list window. The constructor gives
 * TListWindow the session's deadline rows, a select limited to the case and sorted by end day, and
 * six columns. The overrides supply the table, the key generator, the insert and update statements
 * and the row dialog that TListWindow runs. The length column's text is built from two hidden
 * fields, and each row's pen shows whether the deadline was met or has passed.
 */
#include "Frmterminysprawy.h"

#include "cases/Deadlines.h"
#include "platform/sql/sql.h"
#include "platform/text/formats.h"
#include "platform/ui/clock.h"
#include "store/Detailssession.h"

#include <QLabel>
#include <QPainter>
#include <QStatusBar>

TTerminySprawy *TerminySprawy = nullptr;

namespace {

// The list's columns, by position (their order cannot change).
enum Column { ColUplywa, ColCzynnosc, ColDlugosc, ColOdDnia, ColWykonano, ColUwagi };

} // namespace

TTerminySprawy::TTerminySprawy(QWidget *owner, const store::DetailsSession &session, const QString &lp)
    : TListWindow(owner, QStringLiteral("TerminyProcesowe"), lp, ListKind::TerminyProcesowe)
{
    setObjectName(QStringLiteral("TerminyProcesowe"));
    resize(820, 379);
    QFont bar = statusBar_->font();
    bar.setBold(true);
    statusBar_->setFont(bar);
    captionPanel_->setFixedWidth(170);
    countPanel_->setMinimumWidth(50);
    // Init reads the rows at once, and the base constructor has already set the case key that
    // fills :Lp_sprawy. Jednostka and Termin_sadowy are selected but get no column, because
    // CellText and FillDialog read them from the query by name. Sorting by Uplywa and then Lp
    // keeps deadlines that end on the same day in key order.
    Init(session.Deadlines(),
         {QStringLiteral("Select Lp, Uplywa, Czynnosc, Dlugosc, Od_dnia, Wykonano, Uwagi, Jednostka, Termin_sadowy"),
          QStringLiteral("from Terminy_procesowe"), QStringLiteral("Where Lp_sprawy = :Lp_sprawy"),
          QStringLiteral("Order by Uplywa, Lp")},
         {{QStringLiteral("Uplywa"), QStringLiteral("Upływa"), 95, Qt::AlignCenter},
          {QStringLiteral("Czynnosc"), QStringLiteral("Czynność"), 230, Qt::AlignCenter},
          {QStringLiteral("Dlugosc"), QStringLiteral("Termin"), 105, Qt::AlignCenter},
          {QStringLiteral("Od_dnia"), QStringLiteral("Od dnia"), 95, Qt::AlignCenter},
          {QStringLiteral("Wykonano"), QStringLiteral("Wykonano"), 95, Qt::AlignCenter},
          {QStringLiteral("Uwagi"), QStringLiteral("Uwagi"), 170, Qt::AlignCenter}});
}

QString TTerminySprawy::Table() const
{
    return QStringLiteral("Terminy_procesowe");
}

QString TTerminySprawy::Caption() const
{
    return QStringLiteral("Terminy procesowe");
}

TRowDialog *TTerminySprawy::CreateDialog(TRowDialog::Mode mode)
{
    // The deadline kinds are read in the area's transaction each time a dialog is created, so
    // every dialog sees kinds committed since the last one.
    return new TDeadlineRowDialog(this, mode, cases::ReadDeadlineKinds(*Area->connection(), *Area));
}

void TTerminySprawy::FillDialog(TRowDialog &dialog)
{
    // The values are taken from the current row in the order SetRow expects. Each one is empty
    // text when no row is current.
    auto field = [this](const char *name) { return CurrentField(QString::fromLatin1(name)); };
    static_cast<TDeadlineRowDialog &>(dialog).SetRow({field("Czynnosc"), field("Od_dnia"), field("Dlugosc"),
                                                      field("Jednostka"), field("Termin_sadowy"), field("Wykonano"),
                                                      field("Uwagi")});
}

// The generator that storeRow draws a new Lp from for each insert.
QString TTerminySprawy::Generator() const
{
    return QStringLiteral("G_Terminy_procesowe");
}

// A deadline counted from a court's day has no unit: the empty text of the
// unit becomes NULL.
QStringList TTerminySprawy::InsertLines() const
{
    // The cast gives the parameter a one-character type for NULLIF's comparison with the empty
    // text.
    return {QStringLiteral("INSERT INTO Terminy_procesowe"),
            QStringLiteral(
                "(Lp, Lp_sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, Termin_sadowy, Uplywa, Wykonano, Uwagi)"),
            QStringLiteral(
                "VALUES(:Lp, :Lp_sprawy, :Czynnosc, :Od_dnia, :Dlugosc, NULLIF(CAST(:Jednostka AS CHAR(1)), ''),"),
            QStringLiteral(":Termin_sadowy, :Uplywa, :Wykonano, :Uwagi)")};
}

// The row is found by its Lp alone. The unit goes through the same NULLIF as on insert.
QStringList TTerminySprawy::UpdateLines() const
{
    return {QStringLiteral("UPDATE Terminy_procesowe"),
            QStringLiteral("SET Czynnosc = :Czynnosc, Od_dnia = :Od_dnia, Dlugosc = :Dlugosc,"),
            QStringLiteral("Jednostka = NULLIF(CAST(:Jednostka AS CHAR(1)), ''), Termin_sadowy = :Termin_sadowy,"),
            QStringLiteral("Uplywa = :Uplywa, Wykonano = :Wykonano, Uwagi = :Uwagi"), QStringLiteral("WHERE Lp = :Lp")};
}

// A court-set day wins over any length. Otherwise the text is formatted only when the unit letter
// is known and the length is a whole number. For example, "14" with a known letter gives
// DeadlineLengthText(14, unit), while "abc" or an unknown letter returns the stored length as it
// is.
QString TTerminySprawy::LengthText(const QString &dlugosc, const QString &jednostka, const QString &terminSadowy)
{
    if (!terminSadowy.isEmpty())
        return QStringLiteral("sądowy");
    const std::optional<cases::DeadlineUnit> unit = cases::DeadlineUnitFromLetter(jednostka);
    bool number = false;
    const int count = dlugosc.toInt(&number);
    return unit && number ? cases::DeadlineLengthText(count, *unit) : dlugosc;
}

QString TTerminySprawy::CellText(int row, int column, const QString &value) const
{
    // Only the length column is rewritten. A row outside the rows read keeps its raw value.
    if (column != ColDlugosc || row < 0 || row >= RowCount())
        return value;
    return LengthText(value, List->text(row, List->fieldIndex(QStringLiteral("Jednostka"))),
                      List->text(row, List->fieldIndex(QStringLiteral("Termin_sadowy"))));
}

void TTerminySprawy::CellLook(const VelmoDrawCellEvent &e, bool selected, QFont &, QPainter &painter)
{
    // An open deadline that has passed in red, one met in grey.
    if (selected || e.row < 0 || e.row >= RowCount())
        return;
    // Being met is checked first, so a met deadline is grey even when its day has passed. An empty
    // or unreadable end day is never drawn red.
    const bool met = !List->text(e.row, List->fieldIndex(QStringLiteral("Wykonano"))).isEmpty();
    const QDate end = text::parseDate(List->text(e.row, List->fieldIndex(QStringLiteral("Uplywa"))));
    if (met)
        painter.setPen(QColor(110, 110, 110));
    else if (end.isValid() && end < ui::today())
        painter.setPen(QColor(192, 0, 0));
}
