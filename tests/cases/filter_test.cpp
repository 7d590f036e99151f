// The filter's rule without windows: criteria in, the text of the case
// list's statement or a refusal naming the field out; the statements it
// composes run on a real database.

#include "cases/Filter.h"

#include "store/Datamodule.h"
#include "support/dbfixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture on a real database: it inserts plaintiffs for cases and lists the case keys a composed
// condition selects.
class FilterRule : public testsupport::DbTest {
protected:
    void addParty(const char *table, const QString &caseLp, const QString &nazwa, const QString &nazwisko,
                  const QString &imie)
    {
        // Single quotes are doubled so a name such as O'Brien stays one SQL literal. The case key
        // goes in unquoted, and each party gets the next Lp from partyLp_.
        exec(QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (%2, %3, '%4', '%5', '%6')")
                 .arg(QLatin1String(table), QString::number(++partyLp_), caseLp,
                      QString(nazwa).replace(QLatin1Char('\''), QStringLiteral("''")),
                      QString(nazwisko).replace(QLatin1Char('\''), QStringLiteral("''")),
                      QString(imie).replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    // The keys of the cases the register lists with a composed text, in its order.
    QStringList listed(const QString &where)
    {
        // The composed condition is placed between a fixed select and an order by ZOLp. Since the
        // tests set ZOLp to the index plus one, the listing comes back in the order the cases were
        // inserted.
        return column(QStringLiteral("Select Lp, ZO, ZOLp from Sprawy\n") + where + QStringLiteral("\norder by ZOLp"));
    }

    // Keys returned by insertCase, indexed like the texts they were built from.
    QStringList lps;

private:
    // Pre-incremented before use, so the first party gets Lp 1.
    int partyLp_ = 0;
};

// The checks in their order, each naming its field; the first failing one
// is the one refused, and nothing is composed.
TEST_F(FilterRule, RefusalsNameTheirField)
{
    using cases::FilterField;
    // One refusal scenario. A field of nullopt means the input must be accepted. message holds
    // only the expected start of the refusal text.
    struct Case {
        const char *what;
        std::function<void(cases::FilterInput &)> fill;
        std::optional<FilterField> field;
        const char *message; // its start
    };
    // Rows include 32768, one past what a signed 16-bit value holds, and typed text with no chosen
    // entry for kind or town.
    const Case cases_[] = {
        {"nothing", [](cases::FilterInput &) {}, std::nullopt, ""},
        {"region not a number", [](cases::FilterInput &in) { in.rejon = QStringLiteral("a"); }, FilterField::Rejon,
         "Podany rejon jest nieprawidłowy"},
        {"region beyond the column", [](cases::FilterInput &in) { in.rejon = QStringLiteral("32768"); },
         FilterField::Rejon, "Podany rejon jest nieprawidłowy"},
        {"kind typed, no entry chosen", [](cases::FilterInput &in) { in.rodzajText = QStringLiteral("Najemm"); },
         FilterField::Rodzaj, "Rodzaj sprawy jest nieprawidłowy"},
        {"town typed, no entry chosen", [](cases::FilterInput &in) { in.miejscowoscText = QStringLiteral("Gd"); },
         FilterField::Miejscowosc, "Miejscowość jest nieprawidłowa"},
        {"region before kind and town",
         [](cases::FilterInput &in) {
             // All three fields are invalid at once, and only the region, checked first, may be
             // named.
             in.rejon = QStringLiteral("x");
             in.rodzajText = QStringLiteral("Najemm");
             in.miejscowoscText = QStringLiteral("Gd");
         },
         FilterField::Rejon, "Podany rejon jest nieprawidłowy"},
        {"kind before town",
         [](cases::FilterInput &in) {
             in.rodzajText = QStringLiteral("Najemm");
             in.miejscowoscText = QStringLiteral("Gd");
         },
         FilterField::Rodzaj, "Rodzaj sprawy jest nieprawidłowy"},
        {"an entry chosen with its text",
         [](cases::FilterInput &in) {
             // A chosen entry whose text matches what is shown is accepted.
             in.rodzaj = QStringLiteral("Najem");
             in.rodzajText = QStringLiteral("Najem");
         },
         std::nullopt, ""},
        {"a character the code page lacks",
         [](cases::FilterInput &in) {
             // The valid surname beside the address shows that the refusal names the field holding
             // the bad character, not the first field filled in.
             in.nazwisko = QStringLiteral("Kowal");
             in.adres = QStringLiteral("ul. Ωmega");
         },
         FilterField::Adres, "Pole \"Adres lokalu\" zawiera znak \"Ω\""},
        {"a character outside the basic plane", [](cases::FilterInput &in) { in.sygnatura = QStringLiteral("I C 😀"); },
         FilterField::Sygnatura, "Pole \"Sygnatura akt\" zawiera znak \"😀\""},
        {"Polish letters are the code page's", [](cases::FilterInput &in) { in.imie = QStringLiteral("Łucja Źdźbło"); },
         std::nullopt, ""},
    };
    for (const Case &c : cases_) {
        SCOPED_TRACE(c.what);
        cases::FilterInput in;
        c.fill(in);
        const cases::FilterWhere out = cases::ComposeFilterWhere(in);
        // The input is accepted exactly when the row names no field.
        EXPECT_EQ(out.ok(), !c.field);
        if (!c.field)
            continue;
        ASSERT_TRUE(out.refusal);
        EXPECT_EQ(out.refusal->field, *c.field);
        EXPECT_TRUE(out.refusal->message.startsWith(QString::fromUtf8(c.message)))
            << out.refusal->message.toStdString();
        // A refused input composes no condition at all.
        EXPECT_TRUE(out.where.isEmpty());
    }
}

// What the user types is matched as itself: quotes, wildcards, escape and
// comment characters never break or widen the statement.
TEST_F(FilterRule, HostileInputTable)
{
    // Quotes, LIKE wildcards, backslashes, comment markers and a parameter-like ":Lp" sit beside
    // plain controls such as "aXb", "pq" and "500". Typing "_" or "%" must find only texts
    // containing that character, not every text one character apart.
    const QStringList texts = {
        QStringLiteral("O'Brien"), QStringLiteral("50%"),  QStringLiteral("a_b"),  QStringLiteral("C:\\x"),
        QStringLiteral("x;y"),     QStringLiteral("p--q"), QStringLiteral("r*/s"), QStringLiteral("t/*u"),
        QStringLiteral("''"),      QStringLiteral("%"),    QStringLiteral("_"),    QStringLiteral("\\"),
        QStringLiteral(":Lp"),     QStringLiteral("\\%"),  QStringLiteral("v\"w"), QStringLiteral("aXb"),
        QStringLiteral("500"),     QStringLiteral("C:x"),  QStringLiteral("pq"),   QStringLiteral("rs"),
    };
    // One case per text: the text sits inside its address, its signature
    // and its case number, and starts the names of its plaintiff.
    for (int i = 0; i < texts.size(); ++i) {
        CaseRow c;
        // The first five characters, then "/0", then the last digit of the index. Index 12 (":Lp")
        // gives ":Lp/02", which fits the 8-character box.
        c.zo = QString(texts[i]).left(5) + QStringLiteral("/0") + QString::number(i % 10);
        // Gives ZOLp the index plus one, so listed returns keys in index order.
        c.zolp = QString::number(i + 1);
        c.adres = QStringLiteral("ul. ") + texts[i] + QStringLiteral(" 1");
        c.sygnatura2 = QStringLiteral("I C ") + texts[i];
        lps << insertCase(c);
        // Each case gets one plaintiff whose company, surname and first name all begin with its
        // text.
        addParty("Powods", lps.last(), texts[i] + QStringLiteral(" Sp."), texts[i] + QStringLiteral("ski"), texts[i]);
    }

    struct Box {
        const char *name;
        // Pointer to the FilterInput member this box fills.
        QString cases::FilterInput::*edit;
        bool inside; // contains (true) or begins with (false)
        // Typed texts longer than the box could hold are skipped.
        int maxLength;
        // Rebuilds each case's stored value so the expected matches can be computed in plain
        // string terms.
        std::function<QString(int)> stored;
    };
    const Box boxes[] = {
        {"address", &cases::FilterInput::adres, true, 40,
         [&](int i) { return QStringLiteral("ul. ") + texts[i] + QStringLiteral(" 1"); }},
        {"signature", &cases::FilterInput::sygnatura, true, 20,
         [&](int i) { return QStringLiteral("I C ") + texts[i]; }},
        {"case number", &cases::FilterInput::zo, true, 8,
         [&](int i) { return QString(texts[i]).left(5) + QStringLiteral("/0") + QString::number(i % 10); }},
        {"surname", &cases::FilterInput::nazwisko, false, 30, [&](int i) { return texts[i] + QStringLiteral("ski"); }},
        {"first name", &cases::FilterInput::imie, false, 25, [&](int i) { return texts[i]; }},
        {"company", &cases::FilterInput::nazwa, false, 50, [&](int i) { return texts[i] + QStringLiteral(" Sp."); }},
    };
    int matching = 0;
    for (const Box &box : boxes) {
        for (const QString &typed : texts) {
            SCOPED_TRACE(std::string(box.name) + ": " + typed.toStdString());
            if (typed.size() > box.maxLength)
                continue;
            QStringList expected;
            for (int i = 0; i < texts.size(); ++i) {
                const QString s = box.stored(i);
                // Expected matches use literal contains or startsWith, so any wildcard or escape
                // treated specially by the statement shows up as a difference.
                if (box.inside ? s.contains(typed) : s.startsWith(typed))
                    expected << lps[i];
            }
            // No typed text may match every case. Otherwise a condition that filtered nothing
            // could still pass.
            ASSERT_LT(expected.size(), texts.size());
            // Counts the pairings that find at least one case.
            matching += !expected.isEmpty();
            cases::FilterInput in;
            // Only the box under test is filled, and every other field stays empty.
            in.*box.edit = typed;
            const cases::FilterWhere composed = cases::ComposeFilterWhere(in);
            ASSERT_TRUE(composed.ok());
            EXPECT_EQ(listed(composed.where), expected) << composed.where.toStdString();
        }
    }
    // Guards against a table that passes only because every query finds nothing.
    EXPECT_GT(matching, 100); // the table finds cases, not only nothing
}

} // namespace
