#pragma once

#include <QByteArray>

#include <functional>

class VelmoGrid;

// The rows of a grid as a spreadsheet file (text/csv.h: UTF-8 with a
// byte-order mark, ";" between fields, CR LF after each line): a header row
// of the titles of the columns shown, in the order they are shown, then the
// grid's rows in its order, each field's value as the register holds it:
// amounts with two decimals after "." and dates as yyyy-mm-dd. `progress`
// hears how many rows are done, now and then, and the total.
QByteArray GridCsv(const VelmoGrid &grid, const std::function<void(int done, int total)> &progress = {});
