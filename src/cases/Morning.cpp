/*
 * Counts today's hearings, the next working day's hearings and the open deadlines that end today
 * or have already ended, then turns those counts into the status-bar text with Polish number
 * agreement. Each count runs in its own read-only, read-committed transaction, which is committed
 * before returning. CountMorningDeadlines returns zeros without opening a transaction when
 * DeadlinesPresent finds no deadlines' objects. The two-argument MorningText joins the hearings
 * half and the deadlines half, and the deadlines half is capitalised only when it opens the text.
 */
#include "Morning.h"

#include "cases/Opendeadlines.h"
#include "platform/sql/sql.h"

#include <QStringList>

namespace cases {

namespace {

// "1 rozprawa", "2 rozprawy", "5 rozpraw", "22 rozprawy", "12 rozpraw".
QString hearingsText(int n)
{
    // Only n == 1 takes the singular. A last digit of 2 to 4 takes "rozprawy" unless the tens
    // digit is 1, and everything else takes "rozpraw": 22 gives tens 2 and ones 2, so "rozprawy";
    // 12 has tens 1, so "rozpraw"; 21 ends in 1, so "rozpraw".
    const int tens = n % 100 / 10;
    const int ones = n % 10;
    const char *form = n == 1 ? "rozprawa" : tens != 1 && ones >= 2 && ones <= 4 ? "rozprawy" : "rozpraw";
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(form);
}

// "1 upływa", "2 upływają", "5 upływa", "22 upływają", "12 upływa": the
// verb agrees with "terminy" as the noun would ("terminy upływają", "pięć
// terminów upływa").
QString endingText(int n)
{
    const int tens = n % 100 / 10;
    const int ones = n % 10;
    // This is the same test hearingsText uses for its middle form. Only those numbers take the
    // plural verb, and 1, 5 and 12 all keep "upływa".
    const bool plural = n != 1 && tens != 1 && ones >= 2 && ones <= 4;
    return QString::number(n) + (plural ? QStringLiteral(" upływają") : QStringLiteral(" upływa"));
}

} // namespace

QDate NextWorkingDay(const QDate &day)
{
    QDate next = day.addDays(1);
    // Days 6 and 7 are Saturday and Sunday, so from a Friday the loop steps to Saturday, then
    // Sunday, and stops on Monday.
    while (next.dayOfWeek() > 5)
        next = next.addDays(1);
    return next;
}

MorningHearings CountMorningHearings(sql::Connection &connection, const QDate &today)
{
    MorningHearings h;
    h.today = today;
    h.next = NextWorkingDay(today);
    // This is a read-only, read-committed transaction of the function's own, committed once both
    // counts are read.
    sql::Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection, &t);
    q.setSql({QStringLiteral("select count(*) from Terminy T join Sprawy S on S.Lp = T.Lp_Sprawy"),
              QStringLiteral("where T.Data = :Dzien")});
    // One statement serves both days. Each pass binds the day, opens the query, writes the single
    // count cell through the pointer into h, and closes before the next binding.
    for (auto [day, count] : {std::pair{h.today, &h.onToday}, std::pair{h.next, &h.onNext}}) {
        q.setParam(QStringLiteral("Dzien"), day.toString(Qt::ISODate));
        q.open();
        *count = q.text(0, 0).toInt();
        q.close();
    }
    q.unprepare();
    t.commit();
    return h;
}

QString MorningText(const MorningHearings &hearings)
{
    // The next working day is the calendar day after only from Sunday to Thursday. From Friday or
    // Saturday it is Monday, which is named as such.
    const bool tomorrow = hearings.next == hearings.today.addDays(1);
    const QString nextName = tomorrow ? QStringLiteral("jutro") : QStringLiteral("w poniedziałek");
    // In the combined form the second day's count is a bare number, as in "jutro: 1".
    if (hearings.onToday > 0 && hearings.onNext > 0)
        return QStringLiteral("Dziś: ") + hearingsText(hearings.onToday) + QStringLiteral(", ") + nextName +
            QStringLiteral(": ") + QString::number(hearings.onNext);
    if (hearings.onToday > 0)
        return QStringLiteral("Dziś: ") + hearingsText(hearings.onToday);
    if (hearings.onNext > 0)
        return (tomorrow ? QStringLiteral("Jutro: ") : QStringLiteral("W poniedziałek: ")) +
            hearingsText(hearings.onNext);
    return {};
}

MorningDeadlines CountMorningDeadlines(sql::Connection &connection, const QDate &today)
{
    MorningDeadlines d;
    // A register without the deadlines' objects gets zeros and no query.
    if (!DeadlinesPresent(connection))
        return d;
    sql::Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection, &t);
    // Both counts in one pass over the index of the end, up to today.
    q.setSql({QStringLiteral("select sum(iif(Uplywa = :Dzis, 1, 0)), sum(iif(Uplywa < :Dzis, 1, 0))"),
              QStringLiteral("from Terminy_procesowe where Uplywa <= :Dzis and Wykonano is null")});
    // The one parameter serves all three uses. The where clause keeps the ends up to today, and
    // the two sums split them into equal to today and before today.
    q.setParam(QStringLiteral("Dzis"), today.toString(Qt::ISODate));
    q.open();
    d.endingToday = q.text(0, 0).toInt();
    d.overdue = q.text(0, 1).toInt();
    q.close();
    q.unprepare();
    t.commit();
    return d;
}

QString MorningDeadlinesText(const MorningDeadlines &deadlines, bool first)
{
    QStringList parts;
    // The part for today comes before the overdue part, and each part appears only when its count
    // is above zero.
    if (deadlines.endingToday > 0)
        parts << endingText(deadlines.endingToday) + QStringLiteral(" dziś");
    if (deadlines.overdue > 0)
        parts << QString::number(deadlines.overdue) + QStringLiteral(" po terminie");
    if (parts.isEmpty())
        return {};
    return (first ? QStringLiteral("Terminy: ") : QStringLiteral("terminy: ")) + parts.join(QStringLiteral(", "));
}

QString MorningText(const MorningHearings &hearings, const MorningDeadlines &deadlines)
{
    const QString first = MorningText(hearings);
    // The deadlines half is capitalised only when there is no hearings half in front of it.
    const QString second = MorningDeadlinesText(deadlines, first.isEmpty());
    // When one half is empty, the other stands alone without the " · " separator; when both are
    // empty, so is the result.
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + QStringLiteral(" · ") + second;
}

} // namespace cases
