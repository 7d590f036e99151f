#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace report {

// The print dialog: printer, copies, orientation and a page range of
// 1..pages (all pages preset). Returns false when the user cancels.
bool printDialog(QPrinter &printer, int pages, QWidget *parent);

// Tests answer the dialog themselves; an empty handler restores the real one.
using PrintDialogHandler = std::function<bool(QPrinter &printer, int pages)>;
void setPrintDialogHandler(PrintDialogHandler handler);

} // namespace report
