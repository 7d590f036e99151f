/*
 * Shows in a modeless main window, through a ListSession query, either the hearings of a range of
 * days or the cases with no hearing from today on, switched by cbBezTerminu. The pickers, the
 * quick-range buttons, the checkbox and a server reconnection all lead to LoadWokanda. It rebuilds
 * the query's SQL and parameters, reopens it and keeps the current row by its key, then updates
 * the status panels and, through UpdateControls and SetupColumns, the enabled controls and column
 * titles. The grid draws today's hearings bold and past ones grey. The commands print the list,
 * write the hearings and the open procedural deadlines of the same range to an iCalendar file, or
 * export the grid to a spreadsheet.
 */
#include "Frmwokanda.h"

#include "cases/Opendeadlines.h"
#include "platform/ui/errors.h"
#include "store/Datamodule.h"
#include "store/Listsession.h"
#include "cases/Desk.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "platform/text/formats.h"
#include "platform/ui/messages.h"
#include "register/Caselist.h"
#include "widgets/Datepicker.h"
#include "widgets/Caselistgrid.h"
#include "widgets/Gridexport.h"
#include "widgets/Reconnect.h"
#include "widgets/Routes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

TWokanda *Wokanda = nullptr;

namespace {

// The hour of the morning a deadline's reminder rings.
constexpr int kReminderHour = 9;

// The Polish name of the weekday of a date column, NULL for a NULL date.
QString weekdayOf(const QString &column)
{
    // The decode maps weekday 0 to Sunday through 6 to Saturday; a NULL date decodes to NULL. The
    // trailing comma and alias let the fragment sit as one column inside a select list.
    return QStringLiteral("trim(decode(extract(weekday from %1), 0, 'niedziela', 1, 'poniedziałek', 2, 'wtorek', "
                          "3, 'środa', 4, 'czwartek', 5, 'piątek', 6, 'sobota')) as Dzien,")
        .arg(column);
}

// The first signature of a case that is not empty.
const QString kSygnatura = QStringLiteral(
    "coalesce(nullif(trim(S.Sygnatura1), ''), nullif(trim(S.Sygnatura2), ''), trim(S.Sygnatura3)) as Sygnatura,");

// The hearings of a range of days, by date and then by case number.
QStringList hearingsStatement()
{
    // The pieces are joined into one statement, so the commas at the ends of weekdayOf and
    // kSygnatura belong to the select list; :Od and :Do are bound in LoadWokanda, and between
    // includes both end days.
    return {
        QStringLiteral("Select T.Lp, T.Lp_Sprawy, T.Data,"),
        weekdayOf(QStringLiteral("T.Data")),
        QStringLiteral("S.ZO,"),
        kSygnatura,
        QStringLiteral("S.Powod, S.Pozwany, S.Adres, S.Miejscowosc, T.Notka as Uwagi"),
        QStringLiteral("from Terminy T join Sprawy S on S.Lp = T.Lp_Sprawy"),
        QStringLiteral("where T.Data between :Od and :Do"),
        QStringLiteral("order by T.Data, S.ZOLp, S.ZO, T.Lp"),
    };
}

// The cases not handed to a bailiff that have no hearing from :Dzis on, with
// their last hearing (its date and note; none when the case never had one),
// those that never had one first, then the oldest.
QStringList noFutureHearingStatement()
{
    // Lp is a typed NULL so both statements give the grid the same columns. W.Data is the case's
    // latest hearing date (NULL when it has none), and Uwagi is the note of its highest-numbered
    // hearing on that date. Cases with Data_komornika set, or with any hearing on or after :Dzis,
    // are left out.
    return {
        QStringLiteral("Select cast(null as integer) as Lp, W.Lp_Sprawy, W.Data,"),
        weekdayOf(QStringLiteral("W.Data")),
        QStringLiteral("W.ZO, W.Sygnatura, W.Powod, W.Pozwany, W.Adres, W.Miejscowosc,"),
        QStringLiteral("(select first 1 T.Notka from Terminy T where T.Lp_Sprawy = W.Lp_Sprawy and T.Data = W.Data"),
        QStringLiteral("order by T.Lp desc) as Uwagi"),
        QStringLiteral("from (select S.Lp as Lp_Sprawy, S.ZO, S.ZOLp,"),
        kSygnatura,
        QStringLiteral("S.Powod, S.Pozwany, S.Adres, S.Miejscowosc,"),
        QStringLiteral("(select max(T.Data) from Terminy T where T.Lp_Sprawy = S.Lp) as Data"),
        QStringLiteral("from Sprawy S"),
        QStringLiteral("where S.Data_komornika is null"),
        QStringLiteral("and not exists (select 1 from Terminy T where T.Lp_Sprawy = S.Lp and T.Data >= :Dzis)) W"),
        QStringLiteral("order by W.Data nulls first, W.ZOLp, W.ZO, W.Lp_Sprawy"),
    };
}

} // namespace

// The constructor never loads: the list stays empty until SetRange, a picker, a button or the
// checkbox calls LoadWokanda.
TWokanda::TWokanda(QWidget *owner, CaseList *list)
    : QMainWindow(owner, Qt::Window), list_(list), wokanda_(std::make_unique<store::ListSession>())
{
    setObjectName(QStringLiteral("Wokanda"));
    // Closing destroys the window, and its destructor closes the list's query.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Wokanda"));

    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(6);

    // The range and its quick choices.
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *lbOd = new QLabel(QStringLiteral("Od:"), centre);
    lbOd->setObjectName(QStringLiteral("lbOd"));
    dtOd = MakeDatePicker(centre);
    dtOd->setObjectName(QStringLiteral("dtOd"));
    lbOd->setBuddy(dtOd);
    auto *lbDo = new QLabel(QStringLiteral("Do:"), centre);
    lbDo->setObjectName(QStringLiteral("lbDo"));
    dtDo = MakeDatePicker(centre);
    dtDo->setObjectName(QStringLiteral("dtDo"));
    lbDo->setBuddy(dtDo);
    // Not auto-default, so Enter does not press one of these buttons implicitly.
    auto button = [centre](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, centre);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnDzis = button(QStringLiteral("Dziś"), "btnDzis");
    btnTenTydzien = button(QStringLiteral("Ten tydzień"), "btnTenTydzien");
    btnNastepnyTydzien = button(QStringLiteral("Następny tydzień"), "btnNastepnyTydzien");
    btnTenMiesiac = button(QStringLiteral("Ten miesiąc"), "btnTenMiesiac");
    top->addWidget(lbOd);
    top->addWidget(dtOd);
    top->addSpacing(6);
    top->addWidget(lbDo);
    top->addWidget(dtDo);
    top->addSpacing(12);
    for (QPushButton *b : {btnDzis, btnTenTydzien, btnNastepnyTydzien, btnTenMiesiac})
        top->addWidget(b);
    top->addStretch(1);
    layout->addLayout(top);

    // The other list, and the commands on the list.
    auto *second = new QHBoxLayout;
    cbBezTerminu = new QCheckBox(QStringLiteral("Sprawy bez wyznaczonego terminu"), centre);
    cbBezTerminu->setObjectName(QStringLiteral("cbBezTerminu"));
    btnDrukuj = button(QStringLiteral("Drukuj..."), "btnDrukuj");
    btnEksport = button(QStringLiteral("Eksport do kalendarza..."), "btnEksport");
    btnArkusz = button(QStringLiteral("Eksport do arkusza..."), "btnArkusz");
    second->addWidget(cbBezTerminu);
    second->addStretch(1);
    second->addWidget(btnDrukuj);
    second->addWidget(btnEksport);
    second->addWidget(btnArkusz);
    layout->addLayout(second);

    // The grid calls back for every cell it draws and for the open-case action.
    casesGrid_ = MakeCaseListGrid(
        centre, [this](VelmoDrawCellEvent &e) { casesGridDrawColumnCell(e); }, [this] { OpenCaseDetails(); });
    layout->addWidget(casesGrid_, 1);
    setCentralWidget(centre);
    SetupColumns();

    // The count and the range.
    const std::vector<QLabel *> panels =
        AddStatusPanels(statusBar(), {{QStringLiteral("countPanel"), 140}, {QStringLiteral("rangePanel"), 320}});
    // The two labels come back in order: count first, range second, as StatusPanelText numbers
    // them.
    std::copy(panels.begin(), panels.end(), panels_.begin());

    // Today and the next 13 days.
    const QDate today = ui::today();
    {
        // Signals are blocked so that setting the first dates does not load the list before the
        // window is shown.
        QSignalBlocker a(dtOd), b(dtDo);
        dtOd->setDate(today);
        // Thirteen days on, so the range covers 14 days counting today: from the 3rd, for example,
        // through the 16th.
        dtDo->setDate(today.addDays(13));
    }
    // Each handler runs inside ui::guarded, so an exception from a slot, such as a server error in
    // LoadWokanda, is handled there and not thrown into Qt's event loop.
    auto run = [this](void (TWokanda::*handler)()) {
        return [this, handler] { ui::guarded([&] { (this->*handler)(); }); };
    };
    connect(dtOd, &QDateEdit::dateChanged, this, run(&TWokanda::dtOdChange));
    connect(dtDo, &QDateEdit::dateChanged, this, run(&TWokanda::dtDoChange));
    connect(btnDzis, &QPushButton::clicked, this, run(&TWokanda::btnDzisClick));
    connect(btnTenTydzien, &QPushButton::clicked, this, run(&TWokanda::btnTenTydzienClick));
    connect(btnNastepnyTydzien, &QPushButton::clicked, this, run(&TWokanda::btnNastepnyTydzienClick));
    connect(btnTenMiesiac, &QPushButton::clicked, this, run(&TWokanda::btnTenMiesiacClick));
    connect(cbBezTerminu, &QCheckBox::clicked, this, run(&TWokanda::cbBezTerminuClick));
    connect(btnDrukuj, &QPushButton::clicked, this, run(&TWokanda::btnDrukujClick));
    connect(btnEksport, &QPushButton::clicked, this, run(&TWokanda::btnEksportClick));
    connect(btnArkusz, &QPushButton::clicked, this, run(&TWokanda::btnArkuszClick));
    // The program's route back to a lost server: the hearings are read anew
    // once it is back.
    connect(&reconnect::notifier(), &reconnect::Notifier::reconnected, this, run(&TWokanda::LoadWokanda));

    resize(1090, 600);
    // With an owner the window is centred on the owner's screen; without one it keeps its default
    // position.
    if (QScreen *screen = owner ? owner->screen() : nullptr)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    // UpdateControls sets the enabled states and the columns for an unchecked box; the list itself
    // is not loaded here.
    UpdateControls();
    casesGrid_->setFocus();
}

// Only the query is closed explicitly; the session goes with wokanda_.
TWokanda::~TWokanda()
{
    // The list's rows go with the window.
    if (wokanda_->query())
        TDM::CloseQuery(wokanda_->query());
}

void TWokanda::SetupColumns()
{
    struct Column {
        const char *field;
        const char *title;
        int width;
    };
    const Column columns[] = {
        {"Data", "Data", 92},    {"Dzien", "Dzień", 100},     {"ZO", "ZO", 60},        {"Sygnatura", "Sygnatura", 110},
        {"Powod", "Powód", 180}, {"Pozwany", "Pozwany", 180}, {"Adres", "Adres", 150}, {"Uwagi", "Uwagi", 160},
    };
    // In the list of cases without a hearing ahead the date is their last one.
    const QString dateTitle = NoFutureHearing() ? QStringLiteral("Ostatni termin") : QStringLiteral("Data");
    // The columns are rebuilt only when the date column's title must change, that is, when the
    // list switches kind; otherwise the user's widths stay untouched.
    if (casesGrid_->columnCount() > 0 && casesGrid_->column(0).title == dateTitle)
        return;
    // Widths are kept across a rebuild by position, and the date column is widened to at least 110
    // for the longer title: 92 becomes 110, 130 stays 130. On the first build there are no widths
    // yet, so the table's defaults apply.
    std::vector<int> widths;
    for (int c = 0; c < casesGrid_->columnCount(); ++c)
        widths.push_back(casesGrid_->columnWidth(c));
    casesGrid_->clearColumns();
    for (size_t i = 0; i < std::size(columns); ++i) {
        const Column &c = columns[i];
        casesGrid_->addColumn({QString::fromLatin1(c.field), i == 0 ? dateTitle : QString::fromUtf8(c.title),
                               i < widths.size() ? std::max(widths[i], i == 0 ? 110 : 0) : c.width, Qt::AlignCenter});
    }
}

// ---------------------------------------------------------------- the list

QDate TWokanda::DateFrom() const
{
    return DateRangeFields{dtOd, dtDo}.first();
}

QDate TWokanda::DateTo() const
{
    return DateRangeFields{dtOd, dtDo}.last();
}

bool TWokanda::NoFutureHearing() const
{
    return cbBezTerminu->isChecked();
}

void TWokanda::SetRange(const QDate &from, const QDate &to)
{
    DateRangeFields{dtOd, dtDo}.set(from, to);
    LoadWokanda();
}

int TWokanda::fieldOf(const char *name) const
{
    const sql::Query *q = wokanda_->query();
    // The result is -1 while the query is missing or closed, so callers treat every column as
    // absent before the first load.
    return q && q->isOpen() ? q->fieldIndex(QString::fromLatin1(name)) : -1;
}

void TWokanda::LoadWokanda()
{
    sql::Query *q = wokanda_->query();
    // Without a query nothing is loaded, and the grid, the panels and the controls are left as
    // they were.
    if (!q)
        return;
    ui::BusyCursor busy;
    const bool noFuture = NoFutureHearing();
    // The row to keep: the hearing, or in the other list the case.
    const char *keyField = noFuture ? "Lp_Sprawy" : "Lp";
    const int keyColumn = fieldOf(keyField);
    // An empty key (no current row, or the first load) skips the locate below.
    const QString key = keyColumn >= 0 && q->currentRow() >= 0 ? q->text(q->currentRow(), keyColumn) : QString();

    // The grid is attached to the session's source on the first load; later loads reuse it.
    if (casesGrid_->dataSource() != wokanda_->source())
        casesGrid_->setDataSource(wokanda_->source());
    cases::CheckServer();
    TDM::CloseQuery(q);
    // Today is read once, so the parameter and the status text agree.
    const QDate today = ui::today();
    if (noFuture) {
        q->setSql(noFutureHearingStatement());
        q->setParam(QStringLiteral("Dzis"), text::dateText(today));
    } else {
        // "Od:" after "Do:" is taken the other way round (DateFrom, DateTo);
        // the pickers keep what the user chose, so that a range is moved
        // later by changing "Od:" first.
        q->setSql(hearingsStatement());
        q->setParam(QStringLiteral("Od"), text::dateText(DateFrom()));
        q->setParam(QStringLiteral("Do"), text::dateText(DateTo()));
    }
    // The query is prepared, opened and fully fetched in that order, so recordCount and locate see
    // the whole list.
    q->prepare();
    q->open();
    q->fetchAll();
    // The locate needs an exact match; when the kept row is gone, the current row is not moved by
    // it.
    if (!key.isEmpty())
        q->locate(QString::fromLatin1(keyField), key, sql::Locate::Exact);
    // The viewport is repainted so the grid draws the new rows.
    casesGrid_->viewport()->update();

    const int n = q->recordCount();
    if (noFuture) {
        panels_[0]->setText(QStringLiteral("Spraw: ") + QString::number(n));
        panels_[1]->setText(QStringLiteral("Bez wyznaczonego terminu od ") + text::dateText(today));
    } else {
        panels_[0]->setText(QStringLiteral("Terminów: ") + QString::number(n));
        panels_[1]->setText(QStringLiteral("Od ") + text::dateText(DateFrom()) + QStringLiteral(" do ") +
                            text::dateText(DateTo()));
    }
    // UpdateControls comes last, since it may rebuild the columns for the kind of list just
    // loaded.
    UpdateControls();
}

void TWokanda::UpdateControls()
{
    const bool hearings = !NoFutureHearing();
    // The range pickers, the quick buttons and the calendar export apply only to the hearings
    // list; printing and the sheet export stay enabled for both kinds.
    for (QWidget *w : std::initializer_list<QWidget *>{dtOd, dtDo, btnDzis, btnTenTydzien, btnNastepnyTydzien,
                                                       btnTenMiesiac, btnEksport})
        w->setEnabled(hearings);
    SetupColumns();
}

QString TWokanda::CurrentCaseLp() const
{
    const sql::Query *q = wokanda_->query();
    const int column = fieldOf("Lp_Sprawy");
    // Empty when there is no query, no Lp_Sprawy column yet, or no current row within the records.
    if (!q || column < 0 || q->currentRow() < 0 || q->currentRow() >= q->recordCount())
        return {};
    return q->text(q->currentRow(), column);
}

bool TWokanda::RowIsToday(int row) const
{
    const int column = fieldOf("Data");
    // Never true in the list of cases without a hearing ahead, where Data is the last hearing, not
    // a coming one.
    return !NoFutureHearing() && column >= 0 && text::parseDate(wokanda_->query()->text(row, column)) == ui::today();
}

bool TWokanda::RowIsPast(int row) const
{
    const int column = fieldOf("Data");
    if (NoFutureHearing() || column < 0)
        return false;
    const QDate date = text::parseDate(wokanda_->query()->text(row, column));
    // isValid is needed because an invalid QDate compares as earlier than any valid one, so a row
    // without a date would otherwise count as past.
    return date.isValid() && date < ui::today();
}

QString TWokanda::StatusPanelText(int panel) const
{
    // A panel number outside 0 to 1 gives an empty string instead of indexing past the array.
    return panel >= 0 && panel < 2 ? panels_[size_t(panel)]->text() : QString();
}

// ---------------------------------------------------------------- the range

std::pair<QDate, QDate> TWokanda::WeekOf(const QDate &day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so 1 - dayOfWeek steps back to Monday: a
    // Thursday (4) goes back 3 days, and a Sunday (7) goes back 6, into the week that began the
    // Monday before.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return {monday, monday.addDays(6)};
}

std::pair<QDate, QDate> TWokanda::MonthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    // The last day is the first of the next month less one day, so for February it is the 28th, or
    // the 29th in a leap year; December rolls into January through addMonths.
    return {first, first.addMonths(1).addDays(-1)};
}

// Either picker reloads; the pickers are never reordered, and DateFrom and DateTo sort their
// dates.
void TWokanda::dtOdChange()
{
    LoadWokanda();
}

void TWokanda::dtDoChange()
{
    LoadWokanda();
}

void TWokanda::btnDzisClick()
{
    SetRange(ui::today(), ui::today());
}

void TWokanda::btnTenTydzienClick()
{
    const auto [from, to] = WeekOf(ui::today());
    SetRange(from, to);
}

void TWokanda::btnNastepnyTydzienClick()
{
    // The following week is the week of the day seven days from today.
    const auto [from, to] = WeekOf(ui::today().addDays(7));
    SetRange(from, to);
}

void TWokanda::btnTenMiesiacClick()
{
    const auto [from, to] = MonthOf(ui::today());
    SetRange(from, to);
}

void TWokanda::cbBezTerminuClick()
{
    // UpdateControls runs first so that the controls and column titles follow the checkbox even
    // when LoadWokanda returns early or fails.
    UpdateControls();
    LoadWokanda();
    casesGrid_->setFocus();
}

// ---------------------------------------------------------------- the grid

void TWokanda::casesGridDrawColumnCell(VelmoDrawCellEvent &e)
{
    QPainter *p = e.painter;
    // Today's rows are bold; past rows turn grey only when not selected, so the selection's
    // colours stay readable. DrawCaseListCell then draws with the adjusted painter.
    if (RowIsToday(e.row)) {
        QFont font = p->font();
        font.setBold(true);
        p->setFont(font);
    } else if (RowIsPast(e.row) && !(e.state & VelmoCellState::Selected)) {
        p->setPen(QColor(128, 128, 128));
    }
    DrawCaseListCell(e);
}

void TWokanda::OpenCaseDetails()
{
    // Nothing happens without a current case.
    const QString lp = CurrentCaseLp();
    if (lp.isEmpty())
        return;
    // The register's own details routine: a session's eight area
    // transactions started, the window modal, committed on OK and rolled
    // back otherwise, the register reloaded on the case.
    if (list_)
        list_->RequestDetails(lp);
    // The list is reloaded afterwards whether or not a CaseList was given, so the changes made in
    // the details window show.
    LoadWokanda();
    casesGrid_->setFocus();
}

// ---------------------------------------------------------------- commands

void TWokanda::btnDrukujClick()
{
    // The page callback takes the titles from the grid's current columns, so the print matches the
    // kind of list shown, along with the text of status panel 1 and the count caption.
    Routes().PrintCalendar(this, wokanda_->query(), [this] {
        QStringList titles;
        for (int c = 0; c < casesGrid_->columnCount(); ++c)
            titles << casesGrid_->column(c).title;
        const QString count = NoFutureHearing() ? QStringLiteral("Spraw:") : QStringLiteral("Terminów:");
        return CalendarPage{titles, StatusPanelText(1), count};
    });
}

ical::Calendar TWokanda::HearingCalendar() const
{
    ical::Calendar calendar;
    calendar.productId = QStringLiteral("-//Wokandor//Wokanda//PL");
    calendar.name = QStringLiteral("Wokanda");
    calendar.stamp = ui::now();
    const sql::Query *q = wokanda_->query();
    // Only the hearings list is exported; with no open query, or in the other list, the calendar
    // has no events.
    if (!q || !q->isOpen() || NoFutureHearing())
        return calendar;
    const int lp = fieldOf("Lp"), date = fieldOf("Data"), zo = fieldOf("ZO"), sygnatura = fieldOf("Sygnatura"),
              powod = fieldOf("Powod"), pozwany = fieldOf("Pozwany"), adres = fieldOf("Adres"),
              miejscowosc = fieldOf("Miejscowosc"), uwagi = fieldOf("Uwagi");
    calendar.events.reserve(size_t(q->recordCount()));
    for (int row = 0; row < q->recordCount(); ++row) {
        ical::Event e;
        // The UID comes from the hearing's Lp, so re-exporting the same hearing gives the same
        // UID.
        e.uid = QStringLiteral("termin-") + q->text(row, lp) + QStringLiteral("@wokandor");
        e.date = text::parseDate(q->text(row, date));
        e.summary = QStringLiteral("Rozprawa ") + q->text(row, zo);
        const QString signature = q->text(row, sygnatura);
        if (!signature.isEmpty())
            e.summary += QStringLiteral(" – ") + signature;
        QStringList description;
        const std::pair<const char *, int> parts[] = {
            {"Powód: ", powod}, {"Pozwany: ", pozwany}, {"Adres: ", adres}, {"Uwagi: ", uwagi}};
        // Only non-empty parts go into the description, one per line.
        for (const auto &[label, column] : parts) {
            const QString value = q->text(row, column);
            if (!value.isEmpty())
                description << QString::fromUtf8(label) + value;
        }
        e.description = description.join(QLatin1Char('\n'));
        e.location = q->text(row, miejscowosc);
        calendar.events.push_back(std::move(e));
    }
    // The deadlines are appended after the hearings; btnEksportClick tells them apart by their
    // alarm.
    AddDeadlineEvents(calendar);
    return calendar;
}

void TWokanda::AddDeadlineEvents(ical::Calendar &calendar) const
{
    // The open procedural deadlines that end in the range, each on the day
    // it ends, with a reminder on the morning of the second working day
    // before.
    cases::OpenDeadlines deadlines;
    // The deadlines are loaded for the same range as the hearings list, with today passed in.
    deadlines.Load(DateFrom(), DateTo(), false, ui::today());
    for (int row = 0; row < deadlines.Count(); ++row) {
        ical::Event e;
        // Its own key: the same deadline has the same UID in every export.
        e.uid = QStringLiteral("termin-procesowy-") + deadlines.Text(row, "Lp") + QStringLiteral("@wokandor");
        e.date = deadlines.End(row);
        e.summary = QStringLiteral("Upływa termin: ") + deadlines.Text(row, "Czynnosc") + QStringLiteral(" – ") +
            deadlines.Text(row, "ZO");
        const QString signature = deadlines.Text(row, "Sygnatura");
        if (!signature.isEmpty())
            e.summary += QStringLiteral(" – ") + signature;
        QStringList description;
        const std::pair<const char *, const char *> parts[] = {
            {"Powód: ", "Powod"}, {"Pozwany: ", "Pozwany"}, {"Od dnia: ", "Od_dnia"}, {"Uwagi: ", "Uwagi"}};
        for (const auto &[label, field] : parts) {
            const QString value = deadlines.Text(row, field);
            if (!value.isEmpty())
                description << QString::fromUtf8(label) + value;
        }
        e.description = description.join(QLatin1Char('\n'));
        const QDate reminder = cases::ReminderDay(e.date);
        // The alarm is counted in minutes before the start of the end day: the days from the
        // reminder day to the end, in minutes, less the hours up to kReminderHour. For a reminder
        // two days earlier that is 2×1440 − 540 = 2340 minutes, which is 09:00 on the reminder
        // day.
        e.alarmMinutesBefore = int(reminder.daysTo(e.date)) * 24 * 60 - kReminderHour * 60;
        e.alarmText = e.summary + QStringLiteral(" (upływa ") + text::dateText(e.date) + QLatin1Char(')');
        calendar.events.push_back(std::move(e));
    }
}

void TWokanda::btnEksportClick()
{
    // Returns at once in the list of cases without a hearing ahead, where there are no hearings to
    // export.
    if (NoFutureHearing())
        return;
    const std::optional<QString> path =
        ui::saveFileName({QStringLiteral("Eksport do kalendarza"), QDir::home().filePath(QStringLiteral("wokanda.ics")),
                          QStringLiteral("Kalendarz iCalendar (*.ics)"), QStringLiteral("ics"), this});
    // Cancelling (no value) or an empty name ends without writing anything.
    if (!path || path->isEmpty())
        return;
    size_t hearings = 0, deadlines = 0;
    QByteArray bytes;
    {
        ui::BusyCursor busy;
        const ical::Calendar calendar = HearingCalendar();
        for (const ical::Event &e : calendar.events)
            ++(e.alarmMinutesBefore ? deadlines : hearings);
        // The calendar is built and serialised under the busy cursor, while the file dialog and
        // the write run outside it.
        bytes = ical::write(calendar);
    }
    // Written beside the target and renamed over it when complete, so a
    // failure leaves nothing behind and an older file as it was.
    if (!ui::writeChosenFile(*path, bytes, this))
        return;
    QString text = QStringLiteral("Zapisano terminów: ") + QString::number(hearings);
    if (deadlines > 0)
        text += QStringLiteral("\nZapisano terminów procesowych: ") + QString::number(deadlines);
    ui::information(text, this);
}

void TWokanda::btnArkuszClick()
{
    // GridTable takes the grid as shown, with the columns and titles of the current list kind.
    ExportSheet(this, GridTable(*casesGrid_),
                {QStringLiteral("Eksport do arkusza"), QStringLiteral("wokanda.xlsx"), QStringLiteral("Wokanda")});
}
