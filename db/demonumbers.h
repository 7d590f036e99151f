#pragma once

// The case numbers (ZO) of a demo register: "number/yy", numbered from 1
// within each year, the years ending with 2026. A case number holds at most
// eight characters and must pass the program's own check, whose sort key
// (ZOLp) is the year times 10,000 plus the number.
//
// Up to 319,968 cases the register spans the 32 years 1995-2026 with at most
// 9,999 cases a year. A larger register spans 1991-2026, the most years two
// digits can name up to 2026 ("91" is 1991; "90" is already 2090). Up to
// 359,964 cases every number has at most four digits, so the sort key
// orders the cases by year; beyond, numbers have five digits, whose sort
// keys reach into the next years' keys, as they do when an office types
// such a number. 36 years of 99,999 numbers bound the register at
// 3,599,964 cases.

#include <QString>

#include <algorithm>

namespace demo {

constexpr int kLastYear = 2026;
constexpr int kMaxCases = 36 * 99999;

struct CaseNumber {
    int year = 0;   // four digits
    int number = 0; // from 1
};

// The number of the n-th case (from 0) of a register of `cases` cases.
inline CaseNumber caseNumber(int n, int cases)
{
    const int years = cases <= 32 * 9999 ? 32 : 36;
    const int perYear = std::max(1, (cases + years - 1) / years);
    return {kLastYear - years + 1 + n / perYear, n % perYear + 1};
}

// Its text; with `suffix` the letter "i" follows when the eight characters
// of the column leave room for it.
inline QString caseNumberText(const CaseNumber &c, bool suffix)
{
    QString zo = QStringLiteral("%1/%2").arg(c.number).arg(c.year % 100, 2, 10, QLatin1Char('0'));
    if (suffix && zo.size() < 8)
        zo += QLatin1Char('i');
    return zo;
}

} // namespace demo
