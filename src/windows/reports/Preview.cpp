/*
 * Shows the generated pages of a report in a maximised window with buttons to close, zoom, turn
 * pages and print. The Report's pageAvailable and progress signals update the page count and the
 * two status panels. The PageStore's finished signal enables printing, since the page range is
 * known only then. Open shows the window, and WaitClosed lets a caller block in a nested event
 * loop until it closes. Closing cancels any generation still running, clears the stored pages and
 * the global reference, then emits closed.
 */
#include "Preview.h"

#include "platform/ui/errors.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"
#include "platform/report/report.h"
#include "platform/ui/cursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <utility>

namespace {

// The pictures of the page buttons: a triangle pointing left or right, with
// a bar before it for the first and last page.
QIcon pageIcon(bool forward, bool toEnd)
{
    // The pixmap is 16 by 16. The triangle runs from y 3 to 13 with its tip at y 8: forward it
    // points from x 4.5 to 12.5, backward from 11.5 to 3.5.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    QPainterPath triangle;
    const double tip = forward ? 12.5 : 3.5;
    const double base = forward ? 4.5 : 11.5;
    triangle.moveTo(base, 3);
    triangle.lineTo(tip, 8);
    triangle.lineTo(base, 13);
    triangle.closeSubpath();
    // The triangle moves 1.5 away from the bar so both fit. Forward, the triangle then spans x 3
    // to 11 and the bar x 12 to 14.
    if (toEnd) {
        triangle.translate(forward ? -1.5 : 1.5, 0);
        p.drawRect(QRectF(forward ? 12 : 2, 3, 2, 10));
    }
    p.drawPath(triangle);
    return QIcon(pixmap);
}

} // namespace

// Qt::Window makes this a top-level window even when it has an owner. WA_DeleteOnClose deletes it
// on close, which is why WaitClosed holds it in a QPointer.
ReportPreview::ReportPreview(const Kind &kind, report::Report *report, report::PageStore *store, QWidget *owner)
    : QMainWindow(owner, Qt::Window), kind_(kind), report_(report), store_(store)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kind.caption);
    setWindowFlag(Qt::WindowStaysOnTopHint, kind.stayOnTop);
    resize(952, 656);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar);
    // Close has no command here. It is connected directly to close() below, not through
    // ui::guarded.
    btnZamknij = makeButton(QStringLiteral("Zamknij"), "btnZamknij", nullptr);
    btnPowieksz = makeButton(QStringLiteral("Powiększ"), "btnPowieksz", &ReportPreview::ZoomIn);
    btnPomniejsz = makeButton(QStringLiteral("Pomniejsz"), "btnPomniejsz", &ReportPreview::ZoomOut);
    btnPierwsza = makeButton(QString(), "btnPierwsza", &ReportPreview::FirstPage);
    btnPoprzednia = makeButton(QString(), "btnPoprzednia", &ReportPreview::PreviousPage);
    btnNastepna = makeButton(QString(), "btnNastepna", &ReportPreview::NextPage);
    btnOstatnia = makeButton(QString(), "btnOstatnia", &ReportPreview::LastPage);
    btnDrukuj = makeButton(QStringLiteral("Drukuj..."), "btnDrukuj", &ReportPreview::Print);
    connect(btnZamknij, &QToolButton::clicked, this, &QWidget::close);
    btnPierwsza->setIcon(pageIcon(false, true));
    btnPoprzednia->setIcon(pageIcon(false, false));
    btnNastepna->setIcon(pageIcon(true, false));
    btnOstatnia->setIcon(pageIcon(true, true));
    // The page buttons show pictures only: their names are for the tool tip
    // and for screen readers.
    const std::pair<QToolButton *, QString> pageButtons[] = {{btnPierwsza, QStringLiteral("Pierwsza strona")},
                                                             {btnPoprzednia, QStringLiteral("Poprzednia strona")},
                                                             {btnNastepna, QStringLiteral("Następna strona")},
                                                             {btnOstatnia, QStringLiteral("Ostatnia strona")}};
    for (const auto &[b, name] : pageButtons) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(name);
        b->setAccessibleName(name);
    }
    for (QToolButton *b :
         {btnZamknij, btnPowieksz, btnPomniejsz, btnPierwsza, btnPoprzednia, btnNastepna, btnOstatnia, btnDrukuj})
        bar->addWidget(b);

    previewArea_ = new report::PreviewArea(this);
    previewArea_->setObjectName(QStringLiteral("previewArea"));
    previewArea_->setStore(store_);
    // The filter lets Esc close the window while the preview area has the focus.
    previewArea_->installEventFilter(this);
    setCentralWidget(previewArea_);
    connect(previewArea_, &report::PreviewArea::wheelUp, this, [this] { PreviousPage(); });
    connect(previewArea_, &report::PreviewArea::wheelDown, this, [this] { NextPage(); });

    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar"));
    // Panel 0 shows generation progress at a fixed 50 px. Panel 1 shows the page text and takes
    // the stretch of 1, so it fills the remaining width.
    for (int i = 0; i < 2; ++i) {
        auto *panel = new QLabel(status);
        panel->setObjectName(i == 0 ? QStringLiteral("zoomPanel") : QStringLiteral("pagePanel"));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(50);
        if (i == 0)
            panel->setFixedWidth(50);
        status->addWidget(panel, i);
        panels_[i] = panel;
    }

    // Esc closes the window wherever the focus is.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Without a report, nothing updates the page count or the progress panel.
    if (report_) {
        connect(report_, &report::Report::pageAvailable, this, [this] { PageAvailable(); });
        connect(report_, &report::Report::progress, this, [this](int p) { Progress(p); });
    }
    // Printing waits for the last page, so that the page range is known.
    if (store_) {
        // The button starts enabled if the store was already complete when the window opened.
        btnDrukuj->setEnabled(store_->complete());
        connect(store_, &report::PageStore::finished, this, [this] { btnDrukuj->setEnabled(true); });
    }
}

ReportPreview::~ReportPreview()
{
    release();
}

// Runs from closeEvent and again from the destructor. A window destroyed without being closed
// therefore still cancels generation and clears its pages.
void ReportPreview::release()
{
    if (report_ && report_->generating())
        report_->cancel();
    // Nobody sees the pages any more: they leave memory, and the temporary
    // file of a long report goes.
    if (store_)
        store_->clear();
}

QToolButton *ReportPreview::makeButton(const QString &caption, const char *name, void (ReportPreview::*command)())
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    // Buttons take no focus, so keys keep reaching the preview area.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    b->setMinimumHeight(24);
    if (command)
        connect(b, &QToolButton::clicked, this, [this, command] { ui::guarded([&] { (this->*command)(); }); });
    return b;
}

QString ReportPreview::StatusPanelText(int panel) const
{
    // Returns an empty string for any index other than 0 or 1.
    return panel >= 0 && panel < 2 ? panels_[panel]->text() : QString();
}

void ReportPreview::showPage()
{
    // For example, page 3 of 7 available so far reads "Strona: 3 z 7".
    panels_[1]->setText(QStringLiteral("Strona: %1 z %2").arg(currentPage_).arg(pagesAvailable_));
}

void ReportPreview::PageAvailable()
{
    // The count grows, but the current page stays where it is.
    ++pagesAvailable_;
    showPage();
}

void ReportPreview::Progress(int percent)
{
    panels_[0]->setText(QString::number(percent) + QLatin1Char('%'));
}

void ReportPreview::FirstPage()
{
    currentPage_ = 1;
    previewArea_->setPageNumber(1);
    showPage();
}

void ReportPreview::PreviousPage()
{
    // Stops at page 1. The area moves relative to its own page number.
    if (currentPage_ < 2)
        return;
    --currentPage_;
    previewArea_->setPageNumber(previewArea_->pageNumber() - 1);
    showPage();
}

void ReportPreview::NextPage()
{
    // Stops at the last page generated so far. With 3 of 3 shown, nothing happens until page 4
    // arrives.
    if (currentPage_ >= pagesAvailable_)
        return;
    ++currentPage_;
    previewArea_->setPageNumber(previewArea_->pageNumber() + 1);
    showPage();
}

void ReportPreview::LastPage()
{
    // While generation is still running, this is the last page so far, not the report's last page.
    currentPage_ = pagesAvailable_;
    previewArea_->setPageNumber(pagesAvailable_);
    showPage();
}

void ReportPreview::ZoomIn()
{
    // Each step is 15, so 100 becomes 115.
    previewArea_->setZoom(previewArea_->zoom() + 15);
}

void ReportPreview::ZoomOut()
{
    previewArea_->setZoom(previewArea_->zoom() - 15);
}

void ReportPreview::Print()
{
    // Also guards calls made while the store is incomplete, whatever the button's state.
    if (!store_ || !store_->complete())
        return;
    const int pages = store_->count();
    // The printer is kept for later calls, but full page and the whole range are reset on every
    // call.
    if (!printer_) {
        // One copy, portrait, the report's paper; later prints start from
        // the choices made last time.
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(store_->title);
        printer_->setCreator(QStringLiteral("Wokandor"));
        printer_->setPageSize(QPageSize(QSizeF(store_->paperWidth, store_->paperHeight), QPageSize::Millimeter));
        printer_->setPageOrientation(QPageLayout::Portrait);
        printer_->setCopyCount(1);
    }
    QPrinter &printer = *printer_;
    printer.setFullPage(true);
    printer.setPrintRange(QPrinter::AllPages);
    if (!report::printDialog(printer, pages, this))
        return;
    int from = 1;
    int to = pages;
    // With 10 pages, a range of 4–20 prints 4 to 10, and 7–3 prints only page 7. A from-page of 0
    // prints everything.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pages, std::max(from, printer.toPage()));
    }
    if (kind_.repaintWholeWindow)
        repaint();
    else
        previewArea_->repaint();
    // When the printer makes the copies itself, the pages are sent once. Otherwise they are sent
    // `copyCount` times, so pages 4–10 in two copies take 14 progress steps.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    QProgressDialog progress(QStringLiteral("Drukowanie..."), QStringLiteral("Anuluj"), 0, (to - from + 1) * copies,
                             this);
    progress.setWindowTitle(kind_.caption);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only if printing lasts longer than half a second.
    progress.setMinimumDuration(500);
    // The callback returns false after Cancel, which stops printing.
    report::printPages(*store_, printer, from, to, copies, [&](int done, int) {
        progress.setValue(done);
        return !progress.wasCanceled();
    });
}

void ReportPreview::Open()
{
    // The flag is applied again before showing. Changing window flags hides a visible Qt window,
    // and showMaximized shows it again.
    setWindowFlag(Qt::WindowStaysOnTopHint, kind_.stayOnTop);
    // The whole work area also where no window manager maximises.
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
    ui::setDefaultCursor();
}

// The loop quits on closed, or on destroyed if the window is deleted without a close event.
void ReportPreview::WaitClosed(ReportPreview *window)
{
    QPointer<ReportPreview> w = window;
    if (!w || !w->isVisible())
        return;
    QEventLoop loop;
    QObject::connect(w, &ReportPreview::closed, &loop, &QEventLoop::quit);
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the Esc key so the preview area does not handle it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void ReportPreview::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // A rejected close leaves the pages, the global and any waiting caller as they were.
    if (!event->isAccepted())
        return;
    release();
    // The global is cleared before closed is emitted, so a caller resuming from WaitClosed already
    // finds it cleared.
    ClearReference();
    emit closed();
}
