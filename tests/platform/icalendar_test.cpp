/*
 * Checks the iCalendar helpers: line folding at 75 octets, text escaping, signed duration values,
 * and that write places one display alarm inside the right event.
 */
#include "platform/text/icalendar.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(ICalendar, FoldsAtSeventyFiveOctetsWithoutSplittingALetter)
{
    // Each "żółw " is 8 UTF-8 bytes, so 40 of them plus the 12-byte name make 332 bytes, and
    // two-byte letters fall across the 75-octet edges.
    const QByteArray line = "DESCRIPTION:" + QStringLiteral("żółw ").repeated(40).toUtf8();
    const QByteArray folded = ical::foldLine(line);
    QByteArray unfolded;
    for (const QByteArray &piece : folded.split('\n')) {
        const QByteArray physical = piece.endsWith('\r') ? piece.chopped(1) : piece;
        EXPECT_LE(physical.size(), 75);
        // Every physical line is whole UTF-8.
        EXPECT_TRUE(QString::fromUtf8(physical).toUtf8() == physical);
        // Folding starts each continuation line with one space; dropping it must rebuild the exact
        // input.
        unfolded += unfolded.isEmpty() ? physical : physical.mid(1);
    }
    EXPECT_EQ(unfolded, line);
    EXPECT_EQ(ical::foldLine("SHORT:x"), QByteArray("SHORT:x"));
    // A CRLF pair and a lone LF both become the two characters \n.
    EXPECT_EQ(ical::escapeText(QStringLiteral("a,b;c\\d\r\ne\nf")), QStringLiteral("a\\,b\\;c\\\\d\\ne\\nf"));
}

TEST(ICalendar, DurationsAndReminders)
{
    const struct {
        int minutes;
        const char *value;
    } durations[] = {{-2340, "-P1DT15H"}, {-2880, "-P2D"}, {0, "PT0S"},
                     {90, "PT1H30M"},     {-5, "-PT5M"},   {-(6 * 1440 - 540), "-P5DT15H"}};
    for (const auto &d : durations)
        EXPECT_EQ(ical::durationValue(d.minutes), QByteArray(d.value)) << d.minutes;

    ical::Calendar calendar;
    calendar.productId = QStringLiteral("-//Test//PL");
    calendar.stamp = QDateTime(QDate(2026, 3, 11), QTime(9, 30), QTimeZone::utc());
    ical::Event plain;
    plain.uid = QStringLiteral("a@test");
    plain.date = QDate(2026, 3, 12);
    plain.summary = QStringLiteral("Rozprawa");
    ical::Event reminded = plain;
    reminded.uid = QStringLiteral("b@test");
    reminded.alarmMinutesBefore = 2340;
    reminded.alarmText = QStringLiteral("Upływa termin; apelacja");
    const QByteArray bytes = ical::write({calendar.productId, {}, calendar.stamp, {plain, reminded}});
    // One reminder, inside the second event, before its end.
    EXPECT_EQ(bytes.count("BEGIN:VALARM"), 1);
    const qsizetype second = bytes.indexOf("UID:b@test");
    const qsizetype alarm = bytes.indexOf("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Upływa termin\\; apelacja\r\n"
                                          "TRIGGER:-P1DT15H\r\nEND:VALARM\r\nEND:VEVENT\r\n");
    EXPECT_GT(second, 0);
    // A positive alarmMinutesBefore of 2340 yields the negative trigger -P1DT15H.
    EXPECT_GT(alarm, second);
}
