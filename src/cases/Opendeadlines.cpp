/*
 * Lists the register's open procedural deadlines, each joined with its case, into a query the
 * OpenDeadlines object keeps, and lets callers read rows by field name. Load must run before
 * Count, Text, End or IsOverdue; until then, and in a register without the deadlines' objects,
 * Count is 0 and Text is empty. MarkMet checks in a new transaction that the row is unchanged
 * against the values as loaded before it sets Wykonano. ReminderDay counts back over weekends and
 * IsPublicHoliday days.
 */
#include "Opendeadlines.h"

#include "cases/Deadlines.h"
#include "cases/Rowcheck.h"
#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace cases {

namespace {

// The columns a deadline is compared by before it is marked met.
const QStringList &deadlineColumns()
{
    // The order of these columns is the order of the values MarkMet collects from the loaded row.
    // Load keeps only rows where Wykonano is null, so a deadline marked met elsewhere no longer
    // matches.
    static const QStringList columns = {
        QStringLiteral("Lp_Sprawy"), QStringLiteral("Czynnosc"),  QStringLiteral("Od_dnia"),
        QStringLiteral("Dlugosc"),   QStringLiteral("Jednostka"), QStringLiteral("Termin_sadowy"),
        QStringLiteral("Uplywa"),    QStringLiteral("Wykonano"),  QStringLiteral("Uwagi")};
    return columns;
}

// With overdue, the rows end no later than Do and either from Od on or before Dzis. With Od on the
// 10th, Do on the 20th and Dzis on the 15th, a deadline ending on the 5th is kept and one ending
// on the 21st is not.
QStringList openDeadlinesStatement(bool overdue)
{
    return {
        QStringLiteral("Select D.Lp, D.Lp_Sprawy, D.Uplywa, D.Czynnosc, S.ZO, S.Powod, S.Pozwany,"),
        QStringLiteral("coalesce(nullif(trim(S.Sygnatura1), ''), nullif(trim(S.Sygnatura2), ''), trim(S.Sygnatura3))"
                       " as Sygnatura,"),
        QStringLiteral("D.Uwagi, D.Od_dnia, D.Dlugosc, D.Jednostka, D.Termin_sadowy, D.Wykonano"),
        QStringLiteral("from Terminy_procesowe D join Sprawy S on S.Lp = D.Lp_Sprawy"),
        // With the overdue ones every past deadline is a candidate: one pass
        // over the table (+ 0 keeps the engine off the index of the end) reads
        // them in the order of the file, several times faster than the index
        // fetching each one at random. A range alone takes the index.
        overdue ? QStringLiteral("where D.Uplywa + 0 <= :Do and (D.Uplywa + 0 >= :Od or D.Uplywa + 0 < :Dzis)")
                : QStringLiteral("where D.Uplywa between :Od and :Do"),
        QStringLiteral("and D.Wykonano is null"),
        QStringLiteral("order by D.Uplywa, S.ZOLp, S.ZO, D.Lp"),
    };
}

bool workingDay(const QDate &day)
{
    // Days 1 to 5 are Monday to Friday.
    return day.dayOfWeek() < 6 && !IsPublicHoliday(day);
}

} // namespace

bool DeadlinesPresent(sql::Connection &connection)
{
    // This is a short read-only transaction, committed as soon as DeadlinesReady has answered.
    sql::Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    const bool ready = DeadlinesReady(connection, t);
    t.commit();
    return ready;
}

QDate ReminderDay(const QDate &end)
{
    QDate day = end;
    // The end day itself is not counted. An end on Wednesday with no holidays steps to Tuesday,
    // then Monday, so the result is Monday; an end on Monday gives Thursday.
    for (int working = 0; working < 2;) {
        day = day.addDays(-1);
        if (workingDay(day))
            ++working;
    }
    return day;
}

OpenDeadlines::OpenDeadlines(sql::Connection &connection, sql::Transaction *transaction)
    : connection_(connection), query_(std::make_unique<sql::Query>(&connection, transaction))
{
}

OpenDeadlines::OpenDeadlines() : OpenDeadlines(DM->Connection(), DM->RegisterTransaction())
{
}

OpenDeadlines::~OpenDeadlines() = default;

void OpenDeadlines::Load(const QDate &from, const QDate &to, bool overdue, const QDate &today)
{
    // The previous result is closed and released first, so a register without the table leaves the
    // query closed and Count at 0.
    query_->close();
    query_->unprepare();
    present_ = DeadlinesPresent(connection_);
    if (!present_)
        return;
    query_->setSql(openDeadlinesStatement(overdue));
    // min and max make the range work with its ends given either way round.
    query_->setParam(QStringLiteral("Od"), std::min(from, to).toString(Qt::ISODate));
    query_->setParam(QStringLiteral("Do"), std::max(from, to).toString(Qt::ISODate));
    if (overdue)
        query_->setParam(QStringLiteral("Dzis"), today.toString(Qt::ISODate));
    query_->prepare();
    query_->open();
    // Every row is fetched now, so Count and Text work over the whole list.
    query_->fetchAll();
}

int OpenDeadlines::Count() const
{
    return query_->isOpen() ? query_->recordCount() : 0;
}

QString OpenDeadlines::Text(int row, const char *field) const
{
    // A row out of range or an unknown field gives an empty text.
    if (!query_->isOpen() || row < 0 || row >= query_->recordCount())
        return {};
    const int column = query_->fieldIndex(QString::fromLatin1(field));
    return column >= 0 ? query_->text(row, column) : QString();
}

QDate OpenDeadlines::End(int row) const
{
    // A text that does not parse gives an invalid date, and IsOverdue is then false.
    return QDate::fromString(Text(row, "Uplywa"), Qt::ISODate);
}

bool OpenDeadlines::IsOverdue(int row, const QDate &today) const
{
    const QDate end = End(row);
    return end.isValid() && end < today;
}

std::optional<QString> OpenDeadlines::MarkMet(int row, const QDate &today)
{
    const QString sentence = QStringLiteral("Wystąpił błąd podczas edytowania wpisu w bazie.");
    const QString key = Text(row, "Lp");
    // A row without a key stores nothing and returns no refusal.
    if (key.isEmpty())
        return std::nullopt;
    QList<QVariant> asRead;
    // The values are compared as the texts that were loaded, in the order of deadlineColumns.
    for (const QString &column : deadlineColumns())
        asRead << QVariant(Text(row, column.toLatin1().constData()));
    sql::Transaction t(&connection_);
    // This transaction uses the data module's parameters, not the read-only ones Load uses.
    t.setParams(TDM::TransactionParams());
    try {
        const RowState state = LockRowAsRead(&t, QStringLiteral("Terminy_procesowe"), QStringLiteral("Lp"), key,
                                             deadlineColumns(), asRead);
        // Any state other than AsRead rolls the transaction back and returns that state's text as
        // the refusal.
        if (state != RowState::AsRead) {
            t.rollback();
            return FailureText(sentence, RowStateText(state, false));
        }
        sql::Query q(&connection_, &t);
        std::optional<QString> failure = RunStatement(
            &q, &t,
            {QStringLiteral("Update Terminy_procesowe set Wykonano = :Wykonano"), QStringLiteral("where Lp = :Lp")},
            {{QStringLiteral("Wykonano"), today.toString(Qt::ISODate)}, {QStringLiteral("Lp"), key}}, sentence);
        // The statement is released before the transaction ends, whichever way it ends.
        q.unprepare();
        if (failure) {
            t.rollback();
            return failure;
        }
        t.commit();
    } catch (const sql::Error &e) {
        // An error may come after the transaction has already ended, so it is rolled back only
        // while still active.
        if (t.active())
            t.rollback();
        return FailureText(sentence, e.message());
    }
    return std::nullopt;
}

} // namespace cases
