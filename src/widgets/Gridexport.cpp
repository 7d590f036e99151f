/*
 * Exports what a VelmoGrid shows. GridTable records the visible columns in screen order and maps
 * each to a query field, reading values either from the model's own cell texts or from the query
 * row behind each grid row. GridCsv turns that into CSV text, and ExportSheet asks for an .xlsx
 * path and writes a given table there, with ExportProgress showing progress in the main window's
 * status bar.
 */
#include "Gridexport.h"

#include "Velmogrid.h"

#include "cases/Entries.h"
#include "platform/sql/sql.h"
#include "platform/text/csv.h"
#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QHeaderView>
#include <QMainWindow>
#include <QStatusBar>

GridTable::GridTable(const VelmoGrid &grid) : query_(grid.query()), model_(grid.gridModel())
{
    ownTexts_ = model_->hasCellText();
    // A missing or closed query gives zero rows and a field index of -1 for each column.
    rows_ = query_ && query_->isOpen() ? model_->rowCount() : 0;
    // The columns as shown: in their visual order, without hidden ones.
    const QHeaderView *header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= grid.columnCount() || header->isSectionHidden(logical))
            continue;
        const int field = query_ && query_->isOpen() ? query_->fieldIndex(grid.column(logical).field) : -1;
        sheet::CellType type = sheet::CellType::Text;
        // When the model supplies its own cell texts every column stays Text; the typed kinds come
        // from query fields only.
        if (field >= 0 && !ownTexts_) {
            switch (query_->fieldKind(field)) {
            case sql::FieldKind::Decimal: type = sheet::CellType::Amount; break;
            case sql::FieldKind::Date: type = sheet::CellType::Date; break;
            case sql::FieldKind::Integer:
            case sql::FieldKind::Float: type = sheet::CellType::Number; break;
            default: break;
            }
        }
        columns_.push_back({grid.column(logical).title, type});
        gridColumns_.push_back(logical);
        fields_.push_back(field);
    }
}

QString GridTable::value(int row, int column) const
{
    const size_t c = size_t(column);
    if (ownTexts_)
        return model_->data(model_->index(row, gridColumns_[c])).toString();
    if (fields_[c] < 0)
        return {};
    // The grid row is translated with sourceRow before the query is read; amounts go through
    // NormalizeAmountText only when not empty.
    const QString value = query_->text(model_->sourceRow(row), fields_[c]);
    return columns_[c].type == sheet::CellType::Amount && !value.isEmpty() ? NormalizeAmountText(value) : value;
}

QByteArray GridCsv(const VelmoGrid &grid, const std::function<void(int done, int total)> &progress)
{
    const GridTable table(grid);
    const std::vector<sheet::Column> columns = table.columns();
    QStringList values;
    for (const sheet::Column &c : columns)
        values << c.title;
    QString lines = text::csvLine(values);
    const int rows = table.rowCount();
    for (int r = 0; r < rows; ++r) {
        values.clear();
        for (size_t c = 0; c < columns.size(); ++c)
            values << table.value(r, int(c));
        lines += text::csvLine(values);
        // Example: with 12000 rows progress is reported at 5000 and 10000, then once more with
        // done equal to total.
        if (progress && (r + 1) % 5000 == 0)
            progress(r + 1, rows);
    }
    if (progress)
        progress(rows, rows);
    return text::csvFile(lines);
}

ExportProgress::ExportProgress(QWidget *window)
{
    if (auto *main = qobject_cast<QMainWindow *>(window))
        bar_ = main->statusBar();
}

ExportProgress::~ExportProgress()
{
    // Clears the status bar message when the export ends, also when it ends by an exception.
    if (bar_)
        bar_->clearMessage();
}

std::function<void(int done, int total)> ExportProgress::function() const
{
    QStatusBar *bar = bar_;
    // An empty function when the window is not a main window; GridCsv then reports nothing.
    if (!bar)
        return {};
    return [bar](int done, int total) {
        bar->showMessage(QStringLiteral("Eksport listy: %1 z %2").arg(done).arg(total));
        // repaint draws the message at once, as the export keeps the event loop from running.
        bar->repaint();
    };
}

bool ExportSheet(QWidget *window, const sheet::Table &table, const SheetExport &what)
{
    const std::optional<QString> path =
        ui::saveFileName({what.caption, QDir::home().filePath(what.fileName),
                          QStringLiteral("Arkusz kalkulacyjny (*.xlsx)"), QStringLiteral("xlsx"), window});
    // A cancelled dialog or an empty path returns false with nothing written.
    if (!path || path->isEmpty())
        return false;
    // The busy cursor and the progress end before a failure is shown.
    const bool written = ui::writeChosenFile(
        *path,
        [&](const QString &temporary) {
            ui::BusyCursor busy;
            ExportProgress progress(window);
            sheet::writeXlsx(temporary, table, what.sheetName, progress.function());
        },
        window);
    // The row count is shown only after a successful write.
    if (written)
        ui::information(QStringLiteral("Zapisano pozycji: ") + QString::number(table.rowCount()), window);
    return written;
}
