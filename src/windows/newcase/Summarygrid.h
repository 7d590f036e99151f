#pragma once

#include <QStringList>
#include <QTableWidget>
#include <QVector>

// A read-only summary grid of the new-case window: a bold title row, whole-row
// selection, rows of 20 pixels, the date column centred and the amount column
// (when there is one) right-aligned with a 2-pixel margin. A double-click
// anywhere on it acts as the "Zmień" of its box. A text cut at the edge of
// its cell shows whole as the cell's tool tip.
class SummaryGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;

    // amountColumn: the column of amounts, or -1 when the grid has none.
    SummaryGrid(const QStringList &titles, int rows, int amountColumn, QWidget *parent);

    // Shows the given rows, one text per column.
    void setRows(const QVector<QStringList> &rows);

    // The tool tip of a cell: its whole text when the cell cuts it, else empty.
    QString cellToolTip(int row, int column) const;

signals:
    // A double-click anywhere on the grid: the "Zmień" of its box.
    void changeRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    QTableWidgetItem *cell(const QString &text, int column) const;

    int amountColumn_;
};
