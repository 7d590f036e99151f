#include "Gridexport.h"

#include "Velmogrid.h"

#include "cases/Entries.h"
#include "platform/sql/sql.h"
#include "platform/text/csv.h"

#include <QHeaderView>

QByteArray GridCsv(const VelmoGrid &grid, const std::function<void(int done, int total)> &progress)
{
    // The columns as shown: in their visual order, without hidden ones.
    const QHeaderView *header = grid.horizontalHeader();
    std::vector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < grid.columnCount() && !header->isSectionHidden(logical))
            columns.push_back(logical);
    }
    QStringList titles;
    for (int c : columns)
        titles << grid.column(c).title;
    QString lines = text::csvLine(titles);

    const sql::Query *q = grid.query();
    const VelmoGridModel *model = grid.gridModel();
    const int rows = q && q->isOpen() ? model->rowCount() : 0;
    std::vector<int> fields;
    std::vector<bool> amounts;
    for (int c : columns) {
        const int field = rows > 0 ? q->fieldIndex(grid.column(c).field) : -1;
        fields.push_back(field);
        amounts.push_back(field >= 0 && q->fieldKind(field) == sql::FieldKind::Decimal);
    }
    QStringList values;
    for (int r = 0; r < rows; ++r) {
        const int row = model->sourceRow(r);
        values.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            QString value = fields[i] >= 0 ? q->text(row, fields[i]) : QString();
            if (amounts[i] && !value.isEmpty())
                value = NormalizeAmountText(value);
            values << value;
        }
        lines += text::csvLine(values);
        if (progress && (r + 1) % 5000 == 0)
            progress(r + 1, rows);
    }
    if (progress)
        progress(rows, rows);
    return text::csvFile(lines);
}
