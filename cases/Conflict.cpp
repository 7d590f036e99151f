/*
 * Turns party names into folded words (lower case, accents dropped) and uses them to search the
 * register's parties and to warn when a new case's party already stands on the opposite side.
 * NameWords folds text into words and, for company names, strips legal forms. SearchKey packs the
 * surname and company words, a tab, then the first-name words, each word preceded by a blank.
 * ConflictRegister::Load must run before Search: it fills keys_ and caseSides_ side by side, one
 * entry per row of a union query. FindSideConflicts queries each opposite side separately, matches
 * with sameParty and sorts the result; SideConflictText turns that result into a question.
 */
#include "Conflict.h"

#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

namespace cases {

namespace {

// ---------------------------------------------------------------- folding

// Ł and ł have no decomposition; every other Latin letter with a mark
// decomposes into its base letter and the mark.
char16_t foldChar(char16_t c)
{
    // Ł has no canonical decomposition, so it is mapped by hand.
    if (c == u'Ł' || c == u'ł')
        return u'l';
    const QChar ch(c);
    // Ą, for example, decomposes into A and a combining ogonek; its first part, case-folded, gives
    // a.
    if (ch.decompositionTag() == QChar::Canonical) {
        const QString parts = ch.decomposition();
        if (!parts.isEmpty())
            return parts.at(0).toCaseFolded().unicode();
    }
    // Characters without a canonical decomposition are only case-folded; marks stay marks and are
    // dropped by the callers.
    return ch.toCaseFolded().unicode();
}

// The folded form of every character up to the end of Latin Extended-B,
// which holds every letter of the register's code page.
const std::array<char16_t, 0x250> &foldTable()
{
    // The table is built once, on the first call, and covers 0x250 code points.
    static const std::array<char16_t, 0x250> table = [] {
        std::array<char16_t, 0x250> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = foldChar(char16_t(i));
        return t;
    }();
    return table;
}

inline char16_t fold(char16_t c)
{
    // Characters past the table are folded on each call.
    return c < 0x250 ? foldTable()[c] : foldChar(c);
}

// Characters that join the letters around them instead of separating words.
inline bool isJoiner(char16_t c)
{
    // They are skipped inside a word, so "Sp. z o.o." gives the words sp, z, oo, and "O'Neil"
    // gives oneil.
    return c == u'.' || c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'`' || c == u'\u02BC'
           || c == u'\u00B4';
}

// The legal forms of companies (and a company's state), as folded words.
const std::vector<QStringList> &legalForms()
{
    // The texts are written already folded, because they are compared with folded words.
    static const std::vector<QStringList> forms = [] {
        const char *const texts[] = {
            "spolka z ograniczona odpowiedzialnoscia", "sp z oo", "sp z o o", "spz oo", "spzoo", "sp zoo",
            "prosta spolka akcyjna", "psa", "spolka komandytowo akcyjna", "ska", "sp k a",
            "spolka akcyjna", "sa", "spolka jawna", "sp j", "spj", "spolka komandytowa", "sp k", "spk",
            "spolka partnerska", "sp p", "spp", "spolka cywilna", "sc", "s c", "w likwidacji", "w upadlosci",
            "gmbh", "ltd", "llc",
        };
        std::vector<QStringList> out;
        for (const char *t : texts)
            out.push_back(QString::fromLatin1(t).split(QLatin1Char(' ')));
        // The longest first, so that "spolka komandytowo akcyjna" is not
        // taken for "spolka komandytowa" and something after it.
        std::stable_sort(out.begin(), out.end(), [](const QStringList &a, const QStringList &b) { return a.size() > b.size(); });
        return out;
    }();
    return forms;
}

QStringList dropLegalForms(const QStringList &words)
{
    QStringList kept;
    // At each position the forms are tried longest first, and the first one that matches is
    // skipped whole; for example, abc sp z oo keeps only abc.
    for (qsizetype i = 0; i < words.size();) {
        qsizetype skip = 0;
        for (const QStringList &form : legalForms()) {
            if (i + form.size() > words.size())
                continue;
            if (std::equal(form.begin(), form.end(), words.begin() + i)) {
                skip = form.size();
                break;
            }
        }
        if (skip > 0) {
            i += skip;
        } else {
            kept << words.at(i);
            ++i;
        }
    }
    // A name made only of legal forms, such as a lone "SA", keeps its words rather than becoming
    // empty.
    return kept.isEmpty() ? words : kept;
}

struct Words {
    QStringList surname;
    QStringList first;
    QStringList company;
};

Words wordsOf(const PartyEntry &p)
{
    return {NameWords(p.Nazwisko, false), NameWords(p.Imie, false), NameWords(p.Nazwa, true)};
}

bool shareWord(const QStringList &a, const QStringList &b)
{
    for (const QString &w : a)
        if (b.contains(w))
            return true;
    return false;
}

// Company names match only when equal word for word after legal forms are dropped. People match
// when their surnames share a word and their first names share one, or one side has no first name;
// "Kowalska-Nowak Anna" matches "Nowak Anna" because the hyphen splits the surname.
bool sameParty(const Words &a, const Words &b)
{
    if (!a.company.isEmpty() && a.company == b.company)
        return true;
    return !a.surname.isEmpty() && !b.surname.isEmpty() && shareWord(a.surname, b.surname)
           && (a.first.isEmpty() || b.first.isEmpty() || shareWord(a.first, b.first));
}

// The search needles of typed words: each word preceded by a blank.
QStringList needlesOf(const QStringList &typed)
{
    // The leading blank makes a needle match only at the start of a key word: " kow" is found in "
    // kowalski" but not in " nowakowski".
    QStringList needles;
    needles.reserve(typed.size());
    for (const QString &w : typed)
        needles << QLatin1Char(' ') + w;
    return needles;
}

bool matchesNeedles(const QStringList &needles, QStringView key)
{
    if (needles.isEmpty())
        return false;
    // The part before the tab holds surname and company words; the part after it holds first-name
    // words.
    const qsizetype tab = key.indexOf(u'\t');
    const QStringView names = tab < 0 ? key : key.left(tab);
    const QStringView first = tab < 0 ? QStringView() : key.mid(tab + 1);
    bool inNames = false;
    for (const QString &needle : needles) {
        if (names.contains(needle)) {
            inNames = true;
        } else if (!first.contains(needle)) {
            return false;
        }
    }
    // Every needle must be found somewhere, and at least one in the surname or company part, so
    // typing only a first name finds nothing.
    return inNames;
}

// The case's signatures that are not empty, joined by ", ".
const QString kSygnatury = QStringLiteral(
    "substring(iif(coalesce(trim(S.Sygnatura1), '') = '', '', ', ' || trim(S.Sygnatura1)) ||"
    " iif(coalesce(trim(S.Sygnatura2), '') = '', '', ', ' || trim(S.Sygnatura2)) ||"
    " iif(coalesce(trim(S.Sygnatura3), '') = '', '', ', ' || trim(S.Sygnatura3)) from 3) as Sygnatury,");

// The party as one text: company, surname, first name.
const QString kNazwa = QStringLiteral(
    "trim(coalesce(P.Nazwa, '') || iif(coalesce(P.Nazwisko, '') = '', '', ' ' || P.Nazwisko) ||"
    " iif(coalesce(P.Imie, '') = '', '', ' ' || P.Imie)) as Nazwa,");

// One branch of the union in Load. The side is cast to varchar(7) so both branches share one type.
// otherSide names the Sprawy column for the opposite side, and order becomes Kolejnosc, 1 for
// plaintiffs and 2 for defendants.
QStringList partiesOfSide(const char *table, const char *side, const char *otherSide, int order)
{
    return {
        QStringLiteral("Select P.Lp_Sprawy, cast('%1' as varchar(7)) as Strona, S.ZO, S.ZOLp,").arg(QString::fromUtf8(side)),
        kSygnatury,
        kNazwa,
        QStringLiteral("P.Nazwa as Nazwa_firmy, P.Nazwisko, P.Imie, S.%1 as Druga_strona, S.Rodzaj_sprawy,")
            .arg(QString::fromLatin1(otherSide)),
        QStringLiteral("cast(iif(S.Data_komornika is null, 'nie', 'tak, ' || S.Data_komornika) as varchar(16)) as Komornik,"),
        QStringLiteral("%1 as Kolejnosc, P.Lp as Lp_strony").arg(order),
        QStringLiteral("from %1 P join Sprawy S on S.Lp = P.Lp_Sprawy").arg(QString::fromLatin1(table)),
    };
}

} // namespace

// ---------------------------------------------------------------- the rule

QString FoldName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Marks that are left after folding, such as stand-alone combining marks, are not written.
        const char16_t f = fold(c.unicode());
        if (!QChar::isMark(f))
            out.append(QChar(f));
    }
    return out;
}

QStringList NameWords(QStringView text, bool legal)
{
    QStringList words;
    QString word;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isJoiner(u))
            continue;
        // Letters, digits and marks build a word; any other character that is not a joiner ends
        // it.
        if (c.isLetterOrNumber() || c.isMark()) {
            const char16_t f = fold(u);
            if (!QChar::isMark(f))
                word.append(QChar(f));
            continue;
        }
        if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    // Only company names, and typed search text, have legal forms removed.
    return legal ? dropLegalForms(words) : words;
}

QString SearchKey(const PartyEntry &party)
{
    const Words w = wordsOf(party);
    // Nazwisko "Kowalski", Imie "Jan" and an empty Nazwa give " kowalski\t jan".
    QString key;
    for (const QStringList *list : {&w.surname, &w.company})
        for (const QString &word : *list)
            key += QLatin1Char(' ') + word;
    key += QLatin1Char('\t');
    for (const QString &word : w.first)
        key += QLatin1Char(' ') + word;
    return key;
}

bool SearchMatches(const QStringList &typed, QStringView searchKey)
{
    return matchesNeedles(needlesOf(typed), searchKey);
}

bool SearchMatches(QStringView typed, const PartyEntry &party)
{
    // The typed text is treated like a company name, so a typed "sp. z o.o." does not have to
    // match anything.
    return SearchMatches(NameWords(typed, true), SearchKey(party));
}

bool SameParty(const PartyEntry &a, const PartyEntry &b)
{
    return sameParty(wordsOf(a), wordsOf(b));
}

QString SideText(Side side)
{
    // Any side other than Powod is shown as "Pozwany".
    return side == Side::Powod ? QStringLiteral("Powód") : QStringLiteral("Pozwany");
}

// ---------------------------------------------------------------- the register

ConflictRegister::ConflictRegister() : query_(std::make_unique<sql::Query>(DM->Baza, DM->Transaction1))
{
}

ConflictRegister::~ConflictRegister() = default;

void ConflictRegister::Load()
{
    // Clearing first makes a second Load replace the lists instead of adding to them.
    keys_.clear();
    caseSides_.clear();
    QStringList lines = partiesOfSide("Powods", "Powód", "Pozwany", 1);
    lines << QStringLiteral("union all");
    lines << partiesOfSide("Pozwani", "Pozwany", "Powod", 2);
    // The sort runs by ZOLp, ZO, case, Kolejnosc and party, so the rows of one case and side come
    // one after another; Search depends on this.
    lines << QStringLiteral("order by 4, 3, 1, 13, 14");
    SetStatement(query_.get(), DM->Transaction1, lines);
    query_->prepare();
    query_->open();
    query_->fetchAll();
    const int company = query_->fieldIndex(QStringLiteral("Nazwa_firmy"));
    const int surname = query_->fieldIndex(QStringLiteral("Nazwisko"));
    const int first = query_->fieldIndex(QStringLiteral("Imie"));
    const int lp = query_->fieldIndex(QStringLiteral("Lp_Sprawy"));
    const int side = query_->fieldIndex(QStringLiteral("Kolejnosc"));
    const int n = query_->recordCount();
    keys_.reserve(size_t(n));
    caseSides_.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        keys_.push_back(SearchKey({query_->text(r, company), query_->text(r, surname), query_->text(r, first)}));
        // Case Lp times two plus Kolejnosc gives each case and side its own number: case 10 gives
        // 21 for plaintiffs and 22 for defendants, and case 11 gives 23 and 24.
        caseSides_.push_back(query_->text(r, lp).toLongLong() * 2 + query_->text(r, side).toLongLong());
    }
}

std::vector<int> ConflictRegister::Search(QStringView typed) const
{
    std::vector<int> rows;
    // Only the first TypedLimit characters are used. Text made only of joiners and separators
    // gives no needles and no rows.
    const QStringList needles = needlesOf(NameWords(typed.left(TypedLimit), true));
    if (needles.isEmpty())
        return rows;
    // The rows of one case and side follow each other: the first found
    // stands for them.
    for (size_t r = 0; r < keys_.size(); ++r)
        if (matchesNeedles(needles, keys_[r]) && (rows.empty() || caseSides_[size_t(rows.back())] != caseSides_[r]))
            rows.push_back(int(r));
    return rows;
}

// ---------------------------------------------------------------- the new case

std::vector<SideConflict> FindSideConflicts(const QVector<PartyEntry> &powody, const QVector<PartyEntry> &pozwani)
{
    std::vector<SideConflict> found;
    // A case with several matching parties on one side is reported once.
    std::set<std::pair<QString, int>> seen;   // case and side, once each
    // The tuple holds ZOLp, ZO and the index of the conflict in found; it is used to sort found
    // without moving its elements.
    std::vector<std::tuple<qlonglong, QString, size_t>> order;
    sql::Query *q = DM->qDodajSprawe;
    // A new plaintiff among the register's defendants, a new defendant
    // among its plaintiffs.
    const struct {
        const QVector<PartyEntry> &parties;
        const char *table;
        Side existing;
    } passes[] = {{powody, "Pozwani", Side::Pozwany}, {pozwani, "Powods", Side::Powod}};
    // The new case's plaintiffs are looked for among existing defendants, and its defendants among
    // existing plaintiffs; a side with no parties runs no query.
    for (const auto &pass : passes) {
        if (pass.parties.isEmpty())
            continue;
        std::vector<Words> wanted;
        for (const PartyEntry &p : pass.parties)
            wanted.push_back(wordsOf(p));
        SetStatement(q, DM->tDodajSprawe,
                     {QStringLiteral("Select S.Lp, S.ZO, S.ZOLp,"), kSygnatury,
                      QStringLiteral("P.Nazwa, P.Nazwisko, P.Imie"),
                      QStringLiteral("from %1 P join Sprawy S on S.Lp = P.Lp_Sprawy").arg(QString::fromLatin1(pass.table))});
        q->prepare();
        q->open();
        q->fetchAll();
        const int lp = q->fieldIndex(QStringLiteral("Lp")), zo = q->fieldIndex(QStringLiteral("ZO")),
                  zolp = q->fieldIndex(QStringLiteral("ZOLp")), syg = q->fieldIndex(QStringLiteral("Sygnatury")),
                  nazwa = q->fieldIndex(QStringLiteral("Nazwa")), nazwisko = q->fieldIndex(QStringLiteral("Nazwisko")),
                  imie = q->fieldIndex(QStringLiteral("Imie"));
        for (int r = 0; r < q->recordCount(); ++r) {
            const PartyEntry existing{q->text(r, nazwa), q->text(r, nazwisko), q->text(r, imie)};
            const Words words = wordsOf(existing);
            const bool same = std::any_of(wanted.begin(), wanted.end(), [&](const Words &w) { return sameParty(w, words); });
            // The record is skipped when no wanted party matches it, or when its case and side
            // were already reported.
            if (!same || !seen.insert({q->text(r, lp), int(pass.existing)}).second)
                continue;
            // The name is shown as company, surname and first name, joined by single blanks, with
            // empty pieces left out.
            QString party = existing.Nazwa;
            for (const QString &piece : {existing.Nazwisko, existing.Imie})
                if (!piece.isEmpty())
                    party += (party.isEmpty() ? QString() : QStringLiteral(" ")) + piece;
            order.emplace_back(q->text(r, zolp).toLongLong(), q->text(r, zo), found.size());
            found.push_back({q->text(r, lp), q->text(r, zo), pass.existing, q->text(r, syg), party});
        }
        // The query is closed here because the next pass reuses it with another statement.
        DM->CloseQuery(q);
    }
    // Conflicts are sorted by ZOLp as a number, then by ZO as text; the sort is stable, so ties
    // keep the order in which they were found.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<SideConflict> sorted;
    sorted.reserve(found.size());
    for (const auto &o : order)
        sorted.push_back(found[std::get<2>(o)]);
    return sorted;
}

QString SideConflictText(const std::vector<SideConflict> &conflicts, int shown)
{
    QStringList lines;
    lines << QStringLiteral("Strona nowej sprawy występuje po przeciwnej stronie w sprawach:");
    const int n = int(conflicts.size());
    for (int i = 0; i < n && i < shown; ++i) {
        const SideConflict &c = conflicts[size_t(i)];
        QString line = QStringLiteral("ZO ") + c.ZO + QStringLiteral(" – ") + SideText(c.ExistingSide)
                       + QStringLiteral(": ") + c.Party;
        if (!c.Sygnatura.isEmpty())
            line += QStringLiteral(" – ") + c.Sygnatura;
        lines << line;
    }
    // For example, 12 conflicts with shown at 10 list ten cases and add "Pozostałych spraw: 2".
    if (n > shown)
        lines << QStringLiteral("Pozostałych spraw: %1").arg(n - shown);
    lines << QString() << QStringLiteral("Czy mimo to zapisać sprawę?");
    return lines.join(QLatin1Char('\n'));
}

} // namespace cases
