// The conflict-of-interest check: the rule that says whether a name finds a
// party or two parties are the same, the register's parties searched in
// memory, and the cases in which a new case's party stands on the other side.

#include "cases/Conflict.h"

#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include "store/Newcasesession.h"
#include "support/dbfixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using testsupport::DbTest;
using ::testing::Values;
using ::testing::WithParamInterface;

PartyEntry person(const char *surname, const char *first = "")
{
    return {QString(), QString::fromUtf8(surname), QString::fromUtf8(first)};
}

PartyEntry company(const char *name, const char *surname = "", const char *first = "")
{
    return {QString::fromUtf8(name), QString::fromUtf8(surname), QString::fromUtf8(first)};
}

TEST(ConflictRule, Folding)
{
    EXPECT_EQ(cases::FoldName(u"Łódź"), QStringLiteral("lodz"));
    EXPECT_EQ(cases::FoldName(u"ŻÓŁĆ Ęą Śń Źż"), QStringLiteral("zolc ea sn zz"));
    EXPECT_EQ(cases::NameWords(u"Budimex S.A.", true), QStringList({u"budimex"_s}));
    EXPECT_EQ(cases::NameWords(u"\"Kowal-Bud\" Sp. z o.o.", true), QStringList({u"kowal"_s, u"bud"_s}));
    EXPECT_EQ(cases::NameWords(u"ABC spółka komandytowo-akcyjna", true), QStringList({u"abc"_s}));
    EXPECT_EQ(cases::NameWords(u"O'Brien", false), QStringList({u"obrien"_s}));
    // A name that is nothing but a legal form keeps its words.
    EXPECT_EQ(cases::NameWords(u"S.A.", true), QStringList({u"sa"_s}));
    // Legal forms are dropped from company names only.
    EXPECT_EQ(cases::NameWords(u"Sa", false), QStringList({u"sa"_s}));
}

struct SearchCase {
    const char *what;
    const char16_t *typed;
    PartyEntry party;
    bool found;
};

// What the conflict window's box finds: the rule itself, and the register
// searched both ways (ConflictSearch below).
const std::vector<SearchCase> &searchTable()
{
    static const std::vector<SearchCase> table = {
        {"the same surname", u"Kowalski", person("Kowalski", "Jan"), true},
        {"letter case", u"KOWALSKI", person("kowalski", "Jan"), true},
        {"diacritics typed without them", u"lodz", company("Łódź Sp. z o.o."), true},
        {"diacritics typed with them, register without", u"Żółć", person("Zolc", "Anna"), true},
        {"the beginning of a surname while typing", u"Kowa", person("Kowalski", "Jan"), true},
        {"the surname and the first name", u"Kowalski Jan", person("Kowalski", "Jan"), true},
        {"first name first", u"jan kowalski", person("Kowalski", "Jan"), true},
        {"another first name", u"Kowalski Piotr", person("Kowalski", "Jan"), false},
        {"the first name alone", u"Jan", person("Kowalski", "Jan"), false},
        {"a shared first name with another surname", u"Jan Nowak", person("Kowalski", "Jan"), false},
        {"the second part of a compound surname", u"Nowak", person("Kowalska-Nowak", "Anna"), true},
        {"the first part of a compound surname", u"Kowalska", person("Kowalska-Nowak", "Anna"), true},
        {"a compound surname with blanks", u"nowak", person("Kowalska - Nowak", "Anna"), true},
        {"a compound surname typed whole", u"Kowalska-Nowak", person("Kowalska-Nowak", "Anna"), true},
        {"inside a word is no word", u"owak", person("Kowalska-Nowak", "Anna"), false},
        {"a company without its legal form", u"Budimex", company("Budimex S.A."), true},
        {"a company with another legal form typed", u"Budimex sp. z o.o.", company("BUDIMEX S.A."), true},
        {"a company's quotes and dots", u"P.H.U. Kowal-Bud", company("\"PHU Kowal-Bud\" s.c."), true},
        {"a company by a word of its name", u"Bud", company("\"PHU Kowal-Bud\" s.c."), true},
        {"the legal form alone finds no company", u"S.A.", company("Budimex S.A."), false},
        {"a company's person", u"Kowalski", company("Budimex S.A.", "Kowalski", "Jan"), true},
        {"a surname finds a company named after it", u"Kowalski", company("Kowalski i Syn Sp. j."), true},
        {"a company name does not find a person", u"Budimex", person("Kowalski", "Jan"), false},
        {"apostrophes", u"O'Brien", person("O'Brien", "Sean"), true},
        {"the pattern signs of SQL are no wildcards", u"%", person("Kowalski", "Jan"), false},
        {"the pattern signs of SQL are no wildcards", u"K_walski", person("Kowalski", "Jan"), false},
        {"a backslash", u"\\", person("Kowalski", "Jan"), false},
        {"a text outside the code page", u"王", person("Kowalski", "Jan"), false},
        {"nothing typed", u"", person("Kowalski", "Jan"), false},
        {"blanks only", u"   ", person("Kowalski", "Jan"), false},
        {"a long surname typed whole", u"Szczepankiewicz", person("Szczepankiewicz-Wiśniewska", "Anna"), true},
        {"a long surname's beginning", u"Szczepankiew", person("Szczepankiewicz", "Anna"), true},
        {"a long surname differing after its tenth letter", u"Szczepankiewiczowa", person("Szczepankiewicz", "Anna"),
         false},
        {"a letter beyond the Latin alphabet's own", u"Straß", person("Straßburger", "Hans"), true},
        {"a letter beyond it is not its look-alike", u"Strass", person("Straßburger", "Hans"), false},
        {"digits of a company's name", u"2000", company("Budex 2000 Sp. z o.o."), true},
        {"a company written with its legal form in words", u"Budex",
         company("Budex spółka z ograniczoną odpowiedzialnością"), true},
    };
    return table;
}

TEST(ConflictRule, SearchTable)
{
    for (const SearchCase &c : searchTable())
        EXPECT_EQ(cases::SearchMatches(QStringView(c.typed), c.party), c.found) << c.what;
    // The prefix keys of the word index bring every party the box finds:
    // one of its keys lies in the range of one of the typed words, on the
    // party's side as the index holds them, and never in the other side's.
    for (const SearchCase &c : searchTable()) {
        if (!c.found)
            continue;
        const std::vector<qint64> keys = cases::NamePrefixKeys(c.party);
        for (int side : {1, 2}) {
            bool within = false, otherSide = false;
            for (const QString &w : cases::NameWords(c.typed, true)) {
                const cases::KeyRange r = cases::SideKeyRange(side, cases::PrefixKeyRange(w));
                const cases::KeyRange o = cases::SideKeyRange(3 - side, cases::PrefixKeyRange(w));
                for (qint64 key : keys) {
                    const qint64 held = cases::SideKey(side, key);
                    within = within || (r.from <= held && held <= r.to);
                    otherSide = otherSide || (o.from <= held && held <= o.to);
                }
            }
            EXPECT_TRUE(within) << c.what << " side " << side;
            EXPECT_FALSE(otherSide) << c.what << " side " << side;
        }
    }
    // The ranges follow the words' order on either side: a longer text's
    // range lies within the range of its beginning, and apart from a text
    // it does not begin; a plaintiff's keys are not negative, a
    // defendant's are.
    for (int side : {1, 2}) {
        SCOPED_TRACE(side);
        auto range = [side](QStringView text) { return cases::SideKeyRange(side, cases::PrefixKeyRange(text)); };
        const cases::KeyRange kow = range(u"kow"), kowalski = range(u"kowalski"), kox = range(u"koz"), k = range(u"k");
        EXPECT_TRUE(kow.from <= kowalski.from && kowalski.to <= kow.to);
        EXPECT_TRUE(k.from <= kow.from && kow.to <= k.to);
        EXPECT_LT(kow.to, kox.from);
        EXPECT_EQ(kow.from > 0, side == 1);
        EXPECT_EQ(kow.to > 0, side == 1);
    }
    for (qint64 key : {qint64(0), qint64(-1), std::numeric_limits<qint64>::max(), cases::WordKey(u"i nowak jan")}) {
        EXPECT_GE(cases::SideKey(1, key), 0);
        EXPECT_LT(cases::SideKey(2, key), 0);
        // A key of the other side is the same key.
        EXPECT_EQ(cases::SideKey(1, cases::SideKey(2, key)), cases::SideKey(1, key));
    }
    EXPECT_EQ(cases::NamePrefixKeys(person("", "Anna")), std::vector<qint64>());
}

struct SameCase {
    const char *what;
    PartyEntry a, b;
    bool same;
};

TEST(ConflictRule, SamePartyTable)
{
    const SameCase cases_[] = {
        {"the same person", person("Kowalski", "Jan"), person("Kowalski", "Jan"), true},
        {"case and diacritics", person("ŁUKASIEWICZ", "JÓZEF"), person("Lukasiewicz", "Jozef"), true},
        {"another first name", person("Kowalski", "Jan"), person("Kowalski", "Piotr"), false},
        {"a shared first name alone", person("Kowalski", "Jan"), person("Nowak", "Jan"), false},
        {"a compound surname", person("Nowak", "Anna"), person("Kowalska-Nowak", "Anna"), true},
        {"a surname only inside another one", person("Nowak", "Anna"), person("Nowakowska", "Anna"), false},
        {"no first name on one side", person("Kowalski"), person("Kowalski", "Jan"), true},
        {"the same company, other legal forms", company("Budimex S.A."), company("BUDIMEX spółka akcyjna"), true},
        {"the same company, quotes and dots", company("\"Kowal-Bud\" Sp. z o.o."), company("Kowal Bud sp.z o.o."),
         true},
        {"another company with a shared word", company("Budimex S.A."), company("Budimex Nieruchomości S.A."), false},
        {"a company and a person of the same name", company("Kowalski Sp. j."), person("Kowalski", "Jan"), false},
        {"a company's person", company("Budimex S.A.", "Kowalski", "Jan"), person("Kowalski", "Jan"), true},
        {"two companies of the same person", company("A S.A.", "Kowalski", "Jan"), company("B S.A.", "Kowalski", "Jan"),
         true},
        {"first names alone", person("", "Jan"), person("", "Jan"), false},
        {"nothing at all", person(""), person(""), false},
    };
    for (const SameCase &c : cases_) {
        EXPECT_EQ(cases::SameParty(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(cases::SameParty(c.b, c.a), c.same) << c.what << " (the other way round)";
    }
    // The word index brings every party that may be the same: of any two
    // parties of the table that are the same party, the keys one seeks meet
    // the keys the other holds.
    auto meet = [](const PartyEntry &sought, const PartyEntry &held) {
        const std::vector<qint64> a = cases::PartyKeysSought(sought), b = cases::PartyKeys(held);
        std::vector<qint64> shared;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(shared));
        return !shared.empty();
    };
    std::vector<PartyEntry> all;
    for (const SameCase &c : cases_)
        all.insert(all.end(), {c.a, c.b});
    for (const PartyEntry &a : all)
        for (const PartyEntry &b : all)
            if (cases::SameParty(a, b)) {
                EXPECT_TRUE(meet(a, b)) << (a.Nazwa + u'|' + a.Nazwisko + u'|' + a.Imie).toStdString() << " seeks "
                                        << (b.Nazwa + u'|' + b.Nazwisko + u'|' + b.Imie).toStdString();
            }
}

// Every written form of a legal form the rule knows is that form: a company
// written with any of them is the company written with any other, and none
// of them is left as a word of its name.
TEST(ConflictRule, EveryWrittenFormOfALegalForm)
{
    const std::vector<std::vector<const char *>> forms = {
        {"sp. z o.o.", "Sp. z o. o.", "SP. Z O.O.", "sp.z o.o.", "sp. z o.o", "sp z oo", "sp z o o", "spz oo", "spzoo",
         "sp. zoo", "spółka z o.o.", "Spółka z o. o.", "spolka z oo", "spółka z ograniczoną odpowiedzialnością",
         "SPÓŁKA Z OGRANICZONĄ ODPOWIEDZIALNOŚCIĄ", "sp. z ograniczoną odpowiedzialnością"},
        {"S.A.", "SA", "S. A.", "s.a", "spółka akcyjna", "Spółka Akcyjna"},
        {"sp.j.", "Sp. j.", "sp j", "spj", "s.j.", "spółka jawna", "Spółka Jawna"},
        {"sp.k.", "Sp. k.", "sp k", "spk", "spółka komandytowa"},
        {"S.K.A.", "S. K. A.", "ska", "sp.k.a.", "sp. k.-a.", "spółka komandytowo-akcyjna",
         "spółka komandytowo akcyjna", "Spółka Komandytowo-Akcyjna"},
        {"sp.p.", "Sp. p.", "sp p", "spp", "spółka partnerska"},
        {"P.S.A.", "PSA", "P. S. A.", "prosta spółka akcyjna", "Prosta Spółka Akcyjna"},
        {"s.c.", "S.C.", "s c", "sc", "spółka cywilna"},
    };
    std::vector<PartyEntry> companies;
    for (const auto &ways : forms)
        for (const char *way : ways)
            for (const char *pattern : {"Budex %1", "\"BUDEX\" %1", "%1 Budex", "budex, %1"})
                companies.push_back(
                    company(QString::fromLatin1(pattern).arg(QString::fromUtf8(way)).toUtf8().constData()));
    // A partnership whose partner is a company: both forms go.
    companies.push_back(company("Budex Sp. z o.o. Sp.k."));
    companies.push_back(company("Budex spółka z ograniczoną odpowiedzialnością spółka komandytowa"));
    for (const PartyEntry &a : companies) {
        EXPECT_EQ(cases::NameWords(a.Nazwa, true), QStringList({u"budex"_s})) << a.Nazwa.toStdString();
        for (const PartyEntry &b : companies) {
            EXPECT_TRUE(cases::SameParty(a, b)) << a.Nazwa.toStdString() << " / " << b.Nazwa.toStdString();
            // The new-case check's keys find it too.
            const std::vector<qint64> sought = cases::PartyKeysSought(a), held = cases::PartyKeys(b);
            std::vector<qint64> shared;
            std::set_intersection(sought.begin(), sought.end(), held.begin(), held.end(), std::back_inserter(shared));
            EXPECT_FALSE(shared.empty()) << a.Nazwa.toStdString() << " / " << b.Nazwa.toStdString();
        }
    }
    // Words that only look like an abbreviation are words of the name.
    const struct {
        const char16_t *name;
        QStringList words;
    } kept[] = {
        {u"Hotel Spa S.A.", {u"hotel"_s, u"spa"_s}},
        {u"Psary sp. z o.o.", {u"psary"_s}},
        {u"Skała Sp. j.", {u"skala"_s}},
        {u"Spółdzielnia Mieszkaniowa", {u"spoldzielnia"_s, u"mieszkaniowa"_s}},
        {u"Spółka Wodna Zalesie", {u"spolka"_s, u"wodna"_s, u"zalesie"_s}},
        {u"Z.O.O. Budex", {u"zoo"_s, u"budex"_s}},
    };
    for (const auto &k : kept)
        EXPECT_EQ(cases::NameWords(k.name, true), k.words) << QString::fromUtf16(k.name).toStdString();
    EXPECT_FALSE(cases::SameParty(company("Budex Spa"), company("Budex S.A.")));
    // A legal form typed in the conflict window's box is dropped as well.
    EXPECT_TRUE(cases::SearchMatches(u"Budex spółka z o.o.", company("BUDEX sp. z o. o.")));
    EXPECT_TRUE(cases::SearchMatches(u"budex sp z oo", company("\"Budex\" S.A.")));
}

// The keys stored in registers stay what they were: a change of the key
// would leave every file's index pointing elsewhere.
TEST(ConflictRule, WordKeysAreFixed)
{
    EXPECT_EQ(cases::WordKey(u""), -8362449052790283483LL);
    EXPECT_EQ(cases::WordKey(u"nowak"), -9076085321940740111LL);
    EXPECT_EQ(cases::WordKey(u"n kowal"), -6628412974715484371LL);
    const PartyEntry party = company("Budimex S.A.", "Kowalska-Nowak", "Anna");
    // "i kowalska anna", "i nowak anna", the prefix keys of "budimex",
    // "kowalska" and "nowak"
    EXPECT_EQ(cases::PartyKeys(party),
              (std::vector<qint64>{-5268623682517318821LL, 1089189249655574440LL, 8295411941917589504LL,
                                   8455935690928336896LL, 8509978884890951680LL}));
    // "b kowalska", "b nowak", "i kowalska anna", "i nowak anna", the prefix
    // key of "budimex"
    EXPECT_EQ(cases::PartyKeysSought(party),
              (std::vector<qint64>{-8581987076153330381LL, -6210177025848648448LL, -5268623682517318821LL,
                                   1089189249655574440LL, 8295411941917589504LL}));
    // A company of more words: "f" and its words, beside their prefix keys.
    const std::vector<qint64> bank = cases::PartyKeys(company("Bank Polski S.A."));
    EXPECT_EQ(bank.size(), 3U);
    EXPECT_TRUE(std::binary_search(bank.begin(), bank.end(), cases::WordKey(u"f bank polski")));
    EXPECT_TRUE(std::binary_search(bank.begin(), bank.end(), cases::PrefixKeyRange(u"polski").from));
    // A first name alone is nobody.
    EXPECT_EQ(cases::PartyKeys(person("", "Anna")), std::vector<qint64>());
    EXPECT_EQ(cases::PartyKeysSought(person("", "Anna")), std::vector<qint64>());
}

// A key of either kind may stand in either column of the index's rows: no
// text's key, folded for either side, falls among the prefix keys.
TEST(ConflictRule, NoTextKeyIsAPrefixKey)
{
    const cases::KeyRange prefixes = cases::PrefixKeyRange(u"");
    int among = 0;
    for (int i = 0; i < 100000; ++i) {
        const qint64 key = cases::WordKey(u"i nowak %1"_s.arg(i));
        for (int side : {1, 2}) {
            const cases::KeyRange held = cases::SideKeyRange(side, prefixes);
            const qint64 k = cases::SideKey(side, key);
            among += k >= held.from && k <= held.to ? 1 : 0;
        }
    }
    EXPECT_EQ(among, 0);
}

// How the register's parties stand to the parties' word index when the
// new-case check or the conflict window's search runs: no index (the file of an older program, or one that
// could not take it), the index made after the parties were written (every
// party has its keys), made before (every party is noted by the triggers),
// and made before and brought up to date (the notes taken).
enum class WordIndex { None, MadeAfter, MadeBefore, MadeBeforeAndUpdated };

std::string wordIndexName(const ::testing::TestParamInfo<WordIndex> &param)
{
    const char *const names[] = {"None", "MadeAfter", "MadeBefore", "MadeBeforeAndUpdated"};
    return names[int(param.param)];
}

// The register's parties: a case with its plaintiffs and defendants.
class ConflictData : public DbTest {
protected:
    // Another client that has read the index's table, its transaction
    // ended: while it is attached, the table cannot be dropped.
    static std::unique_ptr<sql::Connection> holdPartyWordsTable()
    {
        std::unique_ptr<sql::Connection> other = testsupport::openFile(DM->Connection().databaseName());
        sql::Transaction t(other.get());
        t.setParams(TDM::TransactionParams());
        sql::Query q(other.get(), &t);
        q.setSql({u"SELECT COUNT(*) FROM Slowa_stron"_s});
        q.open();
        q.close();
        t.commit();
        return other;
    }
    // Making the index ends with a database error whose text holds `what`.
    static void expectMakingFails(const QString &what)
    {
        try {
            cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams());
            ADD_FAILURE() << "made although it could not be";
        } catch (const sql::Error &e) {
            EXPECT_TRUE(e.message().contains(what)) << e.message().toStdString();
        }
    }
    QString addCase(const QString &zo, const QStringList &powody, const QStringList &pozwani,
                    const QString &sygnatura1 = QString(), const QString &sygnatura2 = QString(),
                    const QString &bailiff = QString())
    {
        // The display text of a side: its parties' pieces joined by ", ".
        auto display = [](const QStringList &parties) {
            QStringList pieces;
            for (const QString &p : parties)
                pieces << p.split(QLatin1Char('|'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
            return pieces.join(QStringLiteral(", "));
        };
        CaseRow r;
        r.zo = zo;
        r.powod = display(powody);
        r.pozwany = display(pozwani);
        r.sygnatura1 = sygnatura1;
        r.sygnatura2 = sygnatura2;
        r.dataKomornika = bailiff;
        const QString lp = insertCase(r);
        auto add = [&](const char *table, const char *generator, const QString &party) {
            // "Company|Surname|First name"
            QStringList p = party.split(QLatin1Char('|'));
            for (QString &piece : p)
                piece.replace(QLatin1Char('\''), QStringLiteral("''"));
            exec(QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (GEN_ID(%2, 1), %3, "
                                "'%4', '%5', '%6')")
                     .arg(QString::fromLatin1(table), QString::fromLatin1(generator), lp, p.value(0), p.value(1),
                          p.value(2)));
        };
        for (const QString &p : powody)
            add("Powods", "G_Powods", p);
        for (const QString &p : pozwani)
            add("Pozwani", "G_Pozwani", p);
        return lp;
    }

    // The found rows as "ZO|side|party|signatures|other side|kind|bailiff".
    QStringList found(cases::ConflictRegister &reg, QStringView typed)
    {
        QStringList out;
        using C = cases::ConflictRegister::Column;
        for (int row : reg.Search(typed)) {
            QStringList cells;
            for (C c : {C::ZO, C::Strona, C::Nazwa, C::Sygnatury, C::DrugaStrona, C::Rodzaj, C::Komornik})
                cells << reg.Text(row, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

// The register's parties with the word index as the parameter says.
class IndexedData : public ConflictData, public WithParamInterface<WordIndex> {
protected:
    void prepare() { cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()); }
    void prepareBefore()
    {
        if (GetParam() != WordIndex::None && GetParam() != WordIndex::MadeAfter)
            prepare();
    }
    void prepareAfter()
    {
        if (GetParam() == WordIndex::MadeAfter || GetParam() == WordIndex::MadeBeforeAndUpdated)
            prepare();
    }
};

class ConflictSearch : public IndexedData { };

INSTANTIATE_TEST_SUITE_P(WordIndex, ConflictSearch,
                         Values(WordIndex::None, WordIndex::MadeAfter, WordIndex::MadeBefore,
                                WordIndex::MadeBeforeAndUpdated),
                         wordIndexName);

TEST_P(ConflictSearch, SearchListsEveryCaseWithTheSideAndTheOtherSide)
{
    prepareBefore();
    addCase(QStringLiteral("2/06"), {QStringLiteral("|Kowalska-Nowak|Anna")},
            {QStringLiteral("Łódzka Spółdzielnia S.A.||")}, QStringLiteral("I C 2/06"), QStringLiteral("II Ca 7/07"),
            QStringLiteral("2007-05-04"));
    addCase(QStringLiteral("1/06"), {QStringLiteral("Budimex S.A.||")},
            {QStringLiteral("|Nowak|Jan"), QStringLiteral("|Kowal|Piotr")}, QStringLiteral("I C 1/06"));
    addCase(QStringLiteral("3/06"), {QStringLiteral("|Wiśniewski|Jan")}, {QStringLiteral("|Lis|Ewa")});
    // Two parties of one side found: the case and side listed once.
    addCase(QStringLiteral("4/06"), {QStringLiteral("|Lis|Adam")},
            {QStringLiteral("|Kowal|Jan"), QStringLiteral("|Kowal|Anna")});

    prepareAfter();
    cases::ConflictRegister reg;
    reg.Load();
    EXPECT_EQ(reg.Indexed(), GetParam() != WordIndex::None);
    if (GetParam() == WordIndex::None) {
        EXPECT_EQ(reg.query()->recordCount(), 10);
    } else {
        // Nothing read until a search; then the parties it may find.
        EXPECT_FALSE(reg.query()->isOpen());
        reg.Search(u"nowak");
        EXPECT_EQ(reg.query()->recordCount(), GetParam() == WordIndex::MadeBefore ? 10 : 2);
    }
    // Ordered by case number; within a case plaintiffs first.
    EXPECT_EQ(
        found(reg, u"nowak"),
        QStringList(
            {u"1/06|Pozwany|Nowak Jan|I C 1/06|Budimex S.A.|Eksmisja|nie"_s,
             u"2/06|Powód|Kowalska-Nowak Anna|I C 2/06, II Ca 7/07|Łódzka Spółdzielnia S.A.|Eksmisja|tak, 2007-05-04"_s}));
    EXPECT_EQ(found(reg, u"LODZKA sp. z o.o.").size(), 1);
    EXPECT_EQ(found(reg, u"Jan"), QStringList());
    EXPECT_EQ(found(reg, u"Jan Wiś").size(), 1);
    // Kowal and Kowalska-Nowak while typing; the two Kowals of 4/06 once.
    EXPECT_EQ(
        found(reg, u"Kowal"),
        QStringList(
            {u"1/06|Pozwany|Kowal Piotr|I C 1/06|Budimex S.A.|Eksmisja|nie"_s,
             u"2/06|Powód|Kowalska-Nowak Anna|I C 2/06, II Ca 7/07|Łódzka Spółdzielnia S.A.|Eksmisja|tak, 2007-05-04"_s,
             u"4/06|Pozwany|Kowal Jan||Lis Adam|Eksmisja|nie"_s}));
    EXPECT_EQ(
        found(reg, u"Kowal Anna"),
        QStringList(
            {u"2/06|Powód|Kowalska-Nowak Anna|I C 2/06, II Ca 7/07|Łódzka Spółdzielnia S.A.|Eksmisja|tak, 2007-05-04"_s,
             u"4/06|Pozwany|Kowal Anna||Lis Adam|Eksmisja|nie"_s}));

    // The search finds what the rule finds, whatever is typed: typing on,
    // taking letters back, or typing anew.
    sql::Query *q = reg.query();
    auto field = [q](int row, const char *name) { return q->text(row, q->fieldIndex(QString::fromLatin1(name))); };
    const QList<QStringList> parties = rows(
        u"SELECT Lp_Sprawy, 1, Nazwa, Nazwisko, Imie FROM Powods UNION ALL SELECT Lp_Sprawy, 2, Nazwa, Nazwisko, Imie FROM Pozwani"_s);
    for (const char16_t *typed : {u"n", u"no", u"now", u"n", u"k", u"kowal a", u"a kowal", u"jan", u"jan n", u"lodz",
                                  u"sa", u"Ewa Lis", u"x", u"kowalska", u"kowal", u"k"}) {
        std::set<QString> bySearch, byRule;
        for (int row : reg.Search(typed))
            bySearch.insert(field(row, "Lp_Sprawy") + field(row, "Kolejnosc"));
        for (const QStringList &p : parties)
            if (cases::SearchMatches(QStringView(typed), PartyEntry{p[2], p[3], p[4]}))
                byRule.insert(p[0] + p[1]);
        EXPECT_EQ(bySearch, byRule) << QString::fromUtf16(typed).toStdString();
    }

    // Whatever is typed, nothing fails and nothing is found by accident.
    for (const QString &typed :
         {QStringLiteral("'"), QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("\\"),
          QStringLiteral("O'Hara'; drop table Sprawy; --"), QStringLiteral("王"), QString(1000, u'x')})
        EXPECT_EQ(found(reg, typed), QStringList()) << typed.left(40).toStdString();
    // A long text is cut at the box's length: a surname at its start is still found.
    EXPECT_EQ(found(reg, QStringLiteral("Lis Ewa") + QString(995, u' ')).size(), 1);
    EXPECT_EQ(found(reg, QString(cases::ConflictRegister::TypedLimit, u' ') + QStringLiteral("Lis Ewa")),
              QStringList());
}

TEST_P(ConflictSearch, SearchOfAnEmptyRegister)
{
    prepareBefore();
    prepareAfter();
    cases::ConflictRegister reg;
    reg.Load();
    EXPECT_EQ(reg.Search(u"Kowalski"), std::vector<int>());
}

// Every case of the rule's table, each party in a case of its own: the
// register finds it exactly when the rule does.
TEST_P(ConflictSearch, FindsWhatTheRuleFinds)
{
    prepareBefore();
    std::vector<QString> lps;
    for (const SearchCase &c : searchTable()) {
        const QString party = QStringList{c.party.Nazwa, c.party.Nazwisko, c.party.Imie}.join(QLatin1Char('|'));
        lps.push_back(addCase(QString(), {party}, {}));
    }
    prepareAfter();
    cases::ConflictRegister reg;
    reg.Load();
    for (size_t i = 0; i < searchTable().size(); ++i) {
        const SearchCase &c = searchTable()[i];
        bool found = false;
        for (int row : reg.Search(c.typed))
            found = found || reg.CaseLp(row) == lps[i];
        EXPECT_EQ(found, c.found) << c.what;
    }
}

class SideConflicts : public IndexedData {
protected:
    // The index is as the parameter says.
    void expectIndexState()
    {
        if (GetParam() == WordIndex::None) {
            EXPECT_EQ(value(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SLOWA_STRON'"_s), u"0"_s);
            return;
        }
        const int notes = count(u"Strony_zmienione"_s);
        const int keys = value(u"SELECT COUNT(Klucz1) + COUNT(Klucz2) FROM Slowa_stron"_s).toInt();
        if (GetParam() == WordIndex::MadeBefore) {
            EXPECT_EQ(notes, count(u"Powods"_s) + count(u"Pozwani"_s));
            EXPECT_EQ(keys, 0);
        } else {
            EXPECT_EQ(notes, 0);
            EXPECT_GT(keys, count(u"Powods"_s) + count(u"Pozwani"_s));
        }
    }
    void TearDown() override
    {
        session_.reset();
        IndexedData::TearDown();
    }
    // The new-case window's session the check reads through.
    const store::NewCaseSession &session()
    {
        if (!session_)
            session_ = std::make_unique<store::NewCaseSession>();
        return *session_;
    }
    // The check's rows as "ZO|existing side|party|signatures".
    QStringList check(const QVector<PartyEntry> &powody, const QVector<PartyEntry> &pozwani)
    {
        QStringList got;
        for (const cases::SideConflict &s : cases::FindSideConflicts(session(), powody, pozwani))
            got << QStringList{s.ZO, cases::SideText(s.ExistingSide), s.Party, s.Sygnatura}.join(QLatin1Char('|'));
        return got;
    }

private:
    std::unique_ptr<store::NewCaseSession> session_;
};

INSTANTIATE_TEST_SUITE_P(WordIndex, SideConflicts,
                         Values(WordIndex::None, WordIndex::MadeAfter, WordIndex::MadeBefore,
                                WordIndex::MadeBeforeAndUpdated),
                         wordIndexName);

TEST_P(SideConflicts, NewCasePartiesOnTheOtherSide)
{
    prepareBefore();
    addCase(QStringLiteral("5/06"), {QStringLiteral("|Nowak|Jan")}, {QStringLiteral("Budimex S.A.||")},
            QStringLiteral("I C 5/06"));
    addCase(QStringLiteral("4/06"), {QStringLiteral("|Zieliński|Adam")},
            {QStringLiteral("|Kowalska-Nowak|Anna"), QStringLiteral("|Nowak|Jan")});
    addCase(QStringLiteral("6/06"), {QStringLiteral("|Lis|Ewa")},
            {QStringLiteral("|Nowak|Jan"), QStringLiteral("|NOWAK|JAN")});
    addCase(QStringLiteral("7/06"), {QStringLiteral("|Kowalczyk|Piotr")},
            {QStringLiteral("|O'Brien|Sean"), QStringLiteral("P.H.U. \"Łąka\" s.c.||")});

    struct Check {
        const char *what;
        QVector<PartyEntry> powody, pozwani;
        QStringList expected; // "ZO|existing side|party|signatures"
    };
    const Check checks[] = {
        {"a plaintiff who is a defendant elsewhere: each case once, by case number",
         {person("Nowak", "Jan")},
         {person("Lis", "Adam")},
         {u"4/06|Pozwany|Nowak Jan|"_s, u"6/06|Pozwany|Nowak Jan|"_s}},
        {"a company on the other side, under another legal form",
         {company("BUDIMEX spółka akcyjna")},
         {person("Lis", "Adam")},
         {u"5/06|Pozwany|Budimex S.A.|I C 5/06"_s}},
        {"a company on the same side", {person("Kowalski", "Jan")}, {company("BUDIMEX spółka akcyjna")}, {}},
        {"a defendant who is a plaintiff elsewhere (a person)",
         {person("Kowalski", "Jan")},
         {person("nowak", "jan")},
         {u"5/06|Powód|Nowak Jan|I C 5/06"_s}},
        {"the same side as before is no conflict",
         {person("Zieliński", "Adam")},
         {person("Kowalska-Nowak", "Anna")},
         {}},
        {"both sides at once",
         {person("Lis", "Jan"), person("Nowak", "Anna")},
         {person("Lis", "Ewa")},
         {u"4/06|Pozwany|Kowalska-Nowak Anna|"_s, u"6/06|Powód|Lis Ewa|"_s}},
        {"a shared first name alone", {person("Kowalski", "Jan")}, {person("Wójcik", "Ewa")}, {}},
        {"apostrophes", {person("OBrien", "Sean")}, {person("Wójcik", "Ewa")}, {u"7/06|Pozwany|O'Brien Sean|"_s}},
        {"dots and quotes",
         {company("PHU Laka")},
         {person("Wójcik", "Ewa")},
         {u"7/06|Pozwany|P.H.U. \"Łąka\" s.c.|"_s}},
        {"a legal form in words against its abbreviation",
         {company("Budimex spółka z o.o.")},
         {person("Wójcik", "Ewa")},
         {u"5/06|Pozwany|Budimex S.A.|I C 5/06"_s}},
    };
    prepareAfter();
    expectIndexState();
    for (const Check &c : checks)
        EXPECT_EQ(check(c.powody, c.pozwani), c.expected) << c.what;
    // The query of the new-case window is left closed.
    EXPECT_FALSE(session().qDodajSprawe()->isOpen());
}

// A new case with more parties than the index is asked about at once (the
// check then reads the whole side) finds what a small one finds.
TEST_P(SideConflicts, ManyNewPartiesAtOnce)
{
    prepareBefore();
    addCase(QStringLiteral("1/06"), {QStringLiteral("|Lis|Ewa")}, {QStringLiteral("|Nowak|Jan")});
    prepareAfter();
    QVector<PartyEntry> many;
    for (int i = 0; i < 600; ++i)
        many.push_back({QString(), QStringLiteral("Osoba%1").arg(i), QStringLiteral("Adam")});
    many.push_back(person("Nowak", "Jan"));
    EXPECT_EQ(check(many, {}), QStringList({u"1/06|Pozwany|Nowak Jan|"_s}));
    EXPECT_EQ(check({person("Nowak", "Jan")}, {}), QStringList({u"1/06|Pozwany|Nowak Jan|"_s}));
}

// A party renamed, moved to another case or removed after its keys were
// made: the check follows the register as it is now, before and after the
// notes are taken, whoever made the change.
TEST_P(SideConflicts, PartiesChangedAfterTheirKeys)
{
    prepareBefore();
    const QString first = addCase(QStringLiteral("1/06"), {QStringLiteral("|Lis|Ewa")}, {QStringLiteral("|Nowak|Jan")});
    const QString second =
        addCase(QStringLiteral("2/06"), {QStringLiteral("|Lis|Adam")}, {QStringLiteral("Budimex S.A.||")});
    prepareAfter();
    exec(u"UPDATE Pozwani SET Nazwisko = 'Wiśniewski' WHERE Nazwisko = 'Nowak'"_s);
    exec(u"UPDATE Pozwani SET Lp_Sprawy = %1 WHERE Nazwa = 'Budimex S.A.'"_s.arg(first));
    exec(u"INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwisko, Imie) VALUES (GEN_ID(G_Pozwani, 1), %1, 'Zając', 'Piotr')"_s
             .arg(second));
    exec(u"DELETE FROM Powods WHERE Imie = 'Adam'"_s);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "notes not taken" : "notes taken");
        EXPECT_EQ(check({person("Nowak", "Jan")}, {}), QStringList());
        EXPECT_EQ(check({person("Wiśniewski", "Jan")}, {}), QStringList({u"1/06|Pozwany|Wiśniewski Jan|"_s}));
        EXPECT_EQ(check({company("BUDIMEX spółka akcyjna")}, {}), QStringList({u"1/06|Pozwany|Budimex S.A.|"_s}));
        EXPECT_EQ(check({person("Zajac", "Piotr")}, {}), QStringList({u"2/06|Pozwany|Zając Piotr|"_s}));
        EXPECT_EQ(check({}, {person("Lis", "Adam")}), QStringList());
        EXPECT_EQ(check({}, {person("Lis")}), QStringList({u"1/06|Powód|Lis Ewa|"_s}));
        if (GetParam() == WordIndex::None)
            break;
        prepare();
        EXPECT_EQ(count(u"Strony_zmienione"_s), 0);
    }
}

// An index the check cannot trust is not used, and the check still finds
// the party: one being made (version 0), one of earlier key rules (made
// anew at the next start: a change of the legal forms changes the keys), one
// of a later program's rules (left as it is),
// one whose trigger was switched off (switched on and made anew).
TEST_F(ConflictData, AnIndexThatCannotBeTrustedIsNotUsed)
{
    addCase(QStringLiteral("1/06"), {QStringLiteral("|Lis|Ewa")}, {QStringLiteral("|Nowak|Jan")});
    auto ready = [] {
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        return cases::PartyWordsReady(DM->Connection(), t);
    };
    const PartyEntry nowak = person("Nowak", "Jan");
    const store::NewCaseSession session;
    EXPECT_FALSE(ready());
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 2);
    EXPECT_TRUE(ready());
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 0);
    const struct {
        const char *what;
        const char *spoil; // besides keys that find nobody
        bool madeAnew;
    } cases_[] = {
        {"being made", "SET GENERATOR G_Slowa_stron_wersja TO 0", true},
        {"of an earlier program's key rules", "SET GENERATOR G_Slowa_stron_wersja TO 1", true},
        {"of older key rules", "SET GENERATOR G_Slowa_stron_wersja TO 2", true},
        {"of older key rules, by side", "SET GENERATOR G_Slowa_stron_wersja TO 3", true},
        {"of older key rules, the side in a column", "SET GENERATOR G_Slowa_stron_wersja TO 4", true},
        {"of the previous key rules, a kind a column", "SET GENERATOR G_Slowa_stron_wersja TO 5", true},
        {"a later program's", "SET GENERATOR G_Slowa_stron_wersja TO 7", false},
        {"a trigger switched off", "ALTER TRIGGER TR_Pozwani_slowa INACTIVE", true},
    };
    for (const auto &c : cases_) {
        SCOPED_TRACE(c.what);
        exec(QStringList{u"UPDATE Slowa_stron SET Klucz1 = Klucz1 + 1, Klucz2 = Klucz2 + 1"_s,
                         QString::fromLatin1(c.spoil)});
        EXPECT_FALSE(ready());
        EXPECT_EQ(cases::FindSideConflicts(session, {nowak}, {}).size(), 1U);
        EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), c.madeAnew ? 2 : 0);
        EXPECT_EQ(ready(), c.madeAnew);
        EXPECT_EQ(cases::FindSideConflicts(session, {nowak}, {}).size(), 1U);
        if (!c.madeAnew) {
            // Back to this program's version, the keys made anew.
            exec(u"SET GENERATOR G_Slowa_stron_wersja TO 0"_s);
            EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 2);
        }
        EXPECT_EQ(
            value(u"SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('TR_POWODS_SLOWA', 'TR_POZWANI_SLOWA')"
                  u" AND RDB$TRIGGER_INACTIVE = 0"_s),
            u"2"_s);
    }
}

// Earlier layouts of the index: the side in a column of its own, indexed
// with the key; a prefix key and another key each in a column of its own.
// The first start of this program makes the index anew in this layout (two
// keys of either kind a row), and the check and the search find the parties
// through it; while another client holds the earlier table, the making
// stops with the engine's error, and the check reads without the index.
struct EarlierLayout {
    const char *what;
    QStringList statements; // after the table is dropped
};
const EarlierLayout kEarlierLayouts[] = {
    {"the side in a column of its own",
     {u"CREATE TABLE Slowa_stron (Strona SMALLINT NOT NULL, Lp_strony INTEGER NOT NULL, Prefiks BIGINT, "
      u"Slowo BIGINT)"_s,
      u"CREATE INDEX IX_Slowa_stron_Strona_prefiks ON Slowa_stron (Strona, Prefiks)"_s,
      u"CREATE INDEX IX_Slowa_stron_Strona ON Slowa_stron (Strona, Lp_strony)"_s,
      u"INSERT INTO Slowa_stron VALUES (2, 1, 1, 1)"_s, u"SET GENERATOR G_Slowa_stron_wersja TO 4"_s}},
    {"the kinds of keys in columns of their own",
     {u"CREATE TABLE Slowa_stron (Lp_strony INTEGER NOT NULL, Prefiks BIGINT, Slowo BIGINT)"_s,
      u"CREATE INDEX IX_Slowa_stron_prefiks ON Slowa_stron (Prefiks)"_s,
      u"CREATE INDEX IX_Slowa_stron_slowo ON Slowa_stron (Slowo)"_s,
      u"CREATE INDEX IX_Slowa_stron_lp ON Slowa_stron (Lp_strony)"_s, u"INSERT INTO Slowa_stron VALUES (-1, 1, 1)"_s,
      u"SET GENERATOR G_Slowa_stron_wersja TO 5"_s}},
};

class EarlierIndexLayout : public ConflictData, public ::testing::WithParamInterface<int> { };

TEST_P(EarlierIndexLayout, IsMadeAnew)
{
    addCase(u"1/06"_s, {u"|Lis|Ewa"_s}, {u"|Nowak|Jan"_s});
    const EarlierLayout &layout = kEarlierLayouts[GetParam()];
    SCOPED_TRACE(layout.what);
    cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams());
    {
        // As an earlier program left it, through a connection that has ended.
        std::unique_ptr<sql::Connection> earlier = testsupport::openFile(DM->Connection().databaseName());
        for (const QString &statement : QStringList{u"DROP TABLE Slowa_stron"_s} + layout.statements) {
            sql::Transaction t(earlier.get());
            t.setParams(TDM::TransactionParams());
            sql::Query q(earlier.get(), &t);
            q.setSql({statement});
            q.execute();
            q.unprepare();
            t.commit();
        }
        earlier->close();
    }
    {
        // Another client holding the table: it cannot go, and the keys wait
        // for a later start; meanwhile the check reads without them.
        const std::unique_ptr<sql::Connection> other = holdPartyWordsTable();
        expectMakingFails(u"SLOWA_STRON"_s);
        EXPECT_EQ(cases::FindSideConflicts(store::NewCaseSession(), {person("Nowak", "Jan")}, {}).size(), 1U);
    }
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 2);
    EXPECT_EQ(column(u"SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SLOWA_STRON'"
                     u" ORDER BY RDB$FIELD_POSITION"_s),
              (QStringList{u"LP_STRONY"_s, u"KLUCZ1"_s, u"KLUCZ2"_s}));
    // Every index of the table of one column.
    EXPECT_EQ(rows(u"SELECT TRIM(I.RDB$INDEX_NAME), COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S"
                   u" ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = 'SLOWA_STRON'"
                   u" GROUP BY 1 ORDER BY 1"_s),
              (QList<QStringList>{{u"IX_SLOWA_STRON_KLUCZ1"_s, u"1"_s},
                                  {u"IX_SLOWA_STRON_KLUCZ2"_s, u"1"_s},
                                  {u"IX_SLOWA_STRON_LP"_s, u"1"_s}}));
    EXPECT_EQ(cases::FindSideConflicts(store::NewCaseSession(), {person("Nowak", "Jan")}, {}).size(), 1U);
    EXPECT_EQ(cases::FindSideConflicts(store::NewCaseSession(), {}, {person("Lis", "Ewa")}).size(), 1U);
    EXPECT_EQ(cases::FindSideConflicts(store::NewCaseSession(), {person("Lis", "Ewa")}, {}).size(), 0U);
    cases::ConflictRegister reg;
    reg.Load();
    EXPECT_TRUE(reg.Indexed());
    EXPECT_EQ(found(reg, u"now"), (QStringList{u"1/06|Pozwany|Nowak Jan||Lis Ewa|Eksmisja|nie"_s}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, EarlierIndexLayout, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &layout) {
                             return std::string(layout.param == 0 ? "SideInAColumn" : "KindsInColumns");
                         });

// Making the index for a whole register tells how far it has gone, on the
// calling thread: figures that never go down, from 0 to 100; bringing a
// made index up to date tells nothing.
TEST_F(ConflictData, MakingTheIndexTellsHowFarItHasGone)
{
    QStringList inserts;
    for (int i = 0; i < 1000; ++i)
        inserts
            << u"INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko, Imie) VALUES (GEN_ID(G_Powods, 1), 1, 'Nowak%1', 'Jan')"_s
                   .arg(i);
    exec(inserts);
    std::vector<int> told;
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    auto record = [&](int p) {
        told.push_back(p);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    };
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams(), record), 1000);
    ASSERT_GE(told.size(), 2U);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 100);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_FALSE(elsewhere);
    // Every party's keys written, the batches' and the rest's alike: the
    // prefix key of its surname and "i", its surname and first name, in one
    // row.
    EXPECT_EQ(count(u"Slowa_stron"_s), 1000);
    EXPECT_EQ(value(u"SELECT COUNT(Klucz1) + COUNT(Klucz2) FROM Slowa_stron"_s), u"2000"_s);
    told.clear();
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams(), record), 0);
    EXPECT_EQ(told, std::vector<int>());
}

// A party's keys, of both kinds, take two a row: a person's surname prefix
// and "i" with its first name one row, a company of three words (three
// prefix keys and "f") two.
TEST_F(ConflictData, APartysKeysTakeTwoARow)
{
    addCase(u"1/06"_s, {u"|Nowak|Jan"_s}, {u"Przedsiębiorstwo Handlowe Budex sp. z o.o.||"_s});
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 2);
    EXPECT_EQ(rows(u"SELECT Lp_strony, COUNT(*), COUNT(Klucz1) + COUNT(Klucz2) FROM Slowa_stron"
                   u" GROUP BY 1 ORDER BY 1"_s),
              (QList<QStringList>{{u"-1"_s, u"2"_s, u"4"_s}, {u"1"_s, u"1"_s, u"2"_s}}));
}

// The keys are written while the parties are still being read: a failure
// of the writing ends the reading too, the making ends with the engine's
// error, and keys it committed before are deleted when the next start makes
// the index anew. The failure here is a trigger of the test's own on the
// keys' table, kept because another client holds the table (the making then
// deletes its rows instead of making the table anew). It refuses the first
// party, while the reader still has more keys than it may hand the writer
// before it waits; or a party after the first part of the keys was
// committed.
TEST_F(ConflictData, AFailureWhileWritingTheKeysEndsTheWholeMaking)
{
    constexpr int kParties = 40000;
    exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN"
         u" WHILE (I < %1) DO BEGIN"
         u" INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko, Imie) VALUES (GEN_ID(G_Powods, 1), 1, 'Nowak' || : I, 'Jan');"
         u" I = I + 1; END END"_s.arg(kParties));
    exec(u"CREATE EXCEPTION E_Klucze 'Klucz odrzucony'"_s);
    const store::NewCaseSession session;
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), kParties);
    for (const int refused : {1, 36000}) {
        SCOPED_TRACE(refused);
        exec(QStringList{u"CREATE TRIGGER TR_Klucze FOR Slowa_stron BEFORE INSERT AS BEGIN"
                         u" IF (NEW.Lp_strony = %1) THEN EXCEPTION E_Klucze; END"_s.arg(refused),
                         u"SET GENERATOR G_Slowa_stron_wersja TO 0"_s});
        std::unique_ptr<sql::Connection> other = holdPartyWordsTable();
        expectMakingFails(u"Klucz odrzucony"_s);
        // The earlier keys are there (their deletion went with the failed
        // making), with the keys committed before the failure; the index is
        // not used, and the check reads without it.
        EXPECT_EQ(count(u"Slowa_stron"_s) > kParties, refused > 1);
        {
            sql::Transaction t(&DM->Connection());
            t.setParams(TDM::TransactionParams());
            EXPECT_FALSE(cases::PartyWordsReady(DM->Connection(), t));
        }
        EXPECT_EQ(cases::FindSideConflicts(session, {}, {person("Nowak39999", "Jan")}).size(), 1U);
        other->close();
        exec(u"DROP TRIGGER TR_Klucze"_s);
        EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), kParties);
        EXPECT_EQ(count(u"Slowa_stron"_s), kParties);
        EXPECT_EQ(cases::FindSideConflicts(session, {}, {person("Nowak39999", "Jan")}).size(), 1U);
    }
}

// While the engine is in a long step of the making, the reports go on: here
// the step is a wait for another connection that is writing a party; the
// reports come meanwhile, and the third of them lets the writer end.
TEST_F(ConflictData, TheReportsGoOnWhileTheEngineWorks)
{
    addCase(u"1/06"_s, {u"|Lis|Ewa"_s}, {});
    std::unique_ptr<sql::Connection> other = testsupport::openFile(DM->Connection().databaseName());
    sql::Transaction writing(other.get());
    writing.setParams(TDM::TransactionParams());
    sql::Query q(other.get(), &writing);
    q.setSql({u"INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwisko) VALUES (GEN_ID(G_Pozwani, 1), 1, 'Nowak')"_s});
    q.execute();
    // A making that reports nothing while it waits would wait for ever: the
    // writer ends by itself after half a minute, and the test fails.
    std::mutex m;
    std::condition_variable ended;
    bool released = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!ended.wait_for(lock, std::chrono::seconds(30), [&] { return released; })) {
            released = true;
            writing.commit();
        }
    });
    int whileWaiting = 0;
    bool byWatchdog = false;
    const QStringList waiting = {u"read_committed"_s, u"rec_version"_s, u"wait"_s};
    const int taken = cases::PreparePartyWords(DM->Connection(), waiting, [&](int p) {
        std::lock_guard<std::mutex> lock(m);
        if (released)
            return;
        EXPECT_EQ(p, 0);
        if (++whileWaiting == 3) {
            released = true;
            writing.commit();
            ended.notify_all();
        }
    });
    {
        std::lock_guard<std::mutex> lock(m);
        byWatchdog = whileWaiting < 3;
        released = true;
        ended.notify_all();
    }
    watchdog.join();
    EXPECT_FALSE(byWatchdog);
    EXPECT_EQ(whileWaiting, 3);
    // The party written meanwhile is in the index.
    EXPECT_EQ(taken, 2);
    const store::NewCaseSession session;
    EXPECT_EQ(cases::FindSideConflicts(session, {person("Nowak")}, {}).size(), 1U);
}

TEST(ConflictRule, WarningText)
{
    std::vector<cases::SideConflict> list;
    for (int i = 1; i <= 3; ++i)
        list.push_back({QString::number(i), QStringLiteral("%1/06").arg(i), cases::Side::Pozwany,
                        i == 1 ? QStringLiteral("I C 1/06") : QString(), QStringLiteral("Nowak Jan")});
    EXPECT_EQ(cases::SideConflictText(list, 2),
              QStringLiteral("Strona nowej sprawy występuje po przeciwnej stronie w sprawach:\n"
                             "ZO 1/06 – Pozwany: Nowak Jan – I C 1/06\n"
                             "ZO 2/06 – Pozwany: Nowak Jan\n"
                             "Pozostałych spraw: 1\n\n"
                             "Czy mimo to zapisać sprawę?"));
}

} // namespace
