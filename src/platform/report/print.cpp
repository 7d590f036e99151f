/*
 * Presets the printer's range to all pages and shows the print dialog, unless a handler set
 * through setPrintDialogHandler answers instead and its result is returned.
 */
#include "print.h"

#include <QPrintDialog>
#include <QPrinter>

namespace report {

namespace {
PrintDialogHandler &handler()
{
    static PrintDialogHandler h;
    return h;
}
} // namespace

void setPrintDialogHandler(PrintDialogHandler h)
{
    handler() = std::move(h);
}

bool printDialog(QPrinter &printer, int pages, QWidget *parent)
{
    // With zero pages the range is still 1..1, so the range stays valid.
    printer.setFromTo(1, std::max(pages, 1));
    if (handler())
        return handler()(printer, pages);
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, std::max(pages, 1));
    dialog.setFromTo(1, std::max(pages, 1));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace report
