#include "Conflict.h"

#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"
#include "store/Searchindexes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

namespace cases {

namespace {

// ---------------------------------------------------------------- folding

// Ł and ł have no decomposition; every other Latin letter with a mark
// decomposes into its base letter and the mark.
char16_t foldChar(char16_t c)
{
    if (c == u'Ł' || c == u'ł')
        return u'l';
    const QChar ch(c);
    if (ch.decompositionTag() == QChar::Canonical) {
        const QString parts = ch.decomposition();
        if (!parts.isEmpty())
            return parts.at(0).toCaseFolded().unicode();
    }
    return ch.toCaseFolded().unicode();
}

// The folded form of every character up to the end of Latin Extended-B,
// which holds every letter of the register's code page.
const std::array<char16_t, 0x250> &foldTable()
{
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
    return c < 0x250 ? foldTable()[c] : foldChar(c);
}

// Characters that join the letters around them instead of separating words.
inline bool isJoiner(char16_t c)
{
    return c == u'.' || c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'`' || c == u'\u02BC' || c == u'\u00B4';
}

// The legal forms of companies (and a company's state). Each form is a
// sequence of parts, each part written in any of its ways (full word or
// abbreviation, folded, dots dropped); a form stands in a name as one or
// more words whose letters, run together, spell the parts one after another,
// so that "spółka z o.o.", "Sp. z o. o.", "sp.z o.o." and "spzoo" are all
// one form. The abbreviations of "spółka" differ by form as writers use
// them: "sp" and "spa" never stand for "spółka akcyjna" ("Spa" is a word of
// many names).
struct LegalForms {
    std::set<QString> spelled; // every way a form is spelled, blanks taken out
    qsizetype longest = 0;     // letters of its longest spelling
};

const LegalForms &legalForms()
{
    static const LegalForms forms = [] {
        using Parts = std::vector<std::vector<const char *>>;
        const Parts table[] = {
            {{"spolka", "sp"}, {"z"}, {"oo", "ograniczona odpowiedzialnoscia"}},
            {{"prosta", "p"}, {"spolka", "s"}, {"akcyjna", "a"}},
            {{"spolka", "sp", "s"}, {"komandytowo akcyjna", "ka"}},
            {{"spolka", "s"}, {"akcyjna", "a"}},
            {{"spolka", "sp", "s"}, {"jawna", "j"}},
            {{"spolka", "sp"}, {"komandytowa", "k"}},
            {{"spolka", "sp"}, {"partnerska", "p"}},
            {{"spolka", "s"}, {"cywilna", "c"}},
            {{"w"}, {"likwidacji"}},
            {{"w"}, {"upadlosci"}},
            {{"gmbh"}},
            {{"ltd"}},
            {{"llc"}},
        };
        LegalForms out;
        for (const Parts &parts : table) {
            std::vector<QString> spelled{QString()};
            for (const auto &ways : parts) {
                std::vector<QString> longer;
                for (const QString &head : spelled)
                    for (const char *way : ways)
                        longer.push_back(head + QString::fromLatin1(way).remove(QLatin1Char(' ')));
                spelled = std::move(longer);
            }
            for (const QString &s : spelled) {
                out.spelled.insert(s);
                out.longest = std::max(out.longest, s.size());
            }
        }
        return out;
    }();
    return forms;
}

QStringList dropLegalForms(const QStringList &words)
{
    const LegalForms &forms = legalForms();
    QStringList kept;
    for (qsizetype i = 0; i < words.size();) {
        // The longest run of words that spells a form: "spolka komandytowo
        // akcyjna" is not taken for "spolka komandytowa" and something after it.
        qsizetype skip = 0;
        QString run;
        for (qsizetype j = i; j < words.size(); ++j) {
            run += words.at(j);
            if (run.size() > forms.longest)
                break;
            if (forms.spelled.count(run))
                skip = j - i + 1;
        }
        if (skip > 0) {
            i += skip;
        } else {
            kept << words.at(i);
            ++i;
        }
    }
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

bool sameParty(const Words &a, const Words &b)
{
    if (!a.company.isEmpty() && a.company == b.company)
        return true;
    return !a.surname.isEmpty() && !b.surname.isEmpty() && shareWord(a.surname, b.surname) &&
        (a.first.isEmpty() || b.first.isEmpty() || shareWord(a.first, b.first));
}

// The search needles of typed words: each word preceded by a blank.
QStringList needlesOf(const QStringList &typed)
{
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
    return inNames;
}

// The list's columns of the parties of one side, with their cases; `from`
// names the parties (P) and what joins them, %1 standing for the side's
// table.
QStringList partiesOfSide(const char *table, const char *otherSide, int order,
                          const QString &from = QStringLiteral("from %1 P"))
{
    return {
        QStringLiteral("Select P.Lp_Sprawy, S.ZO, S.ZOLp, S.Sygnatura1, S.Sygnatura2, S.Sygnatura3,"),
        QStringLiteral("P.Nazwa, P.Nazwisko, P.Imie, S.%1 as Druga_strona, S.Rodzaj_sprawy, S.Data_komornika,")
            .arg(QString::fromLatin1(otherSide)),
        QStringLiteral("%1 as Kolejnosc, P.Lp as Lp_strony").arg(order),
        QString(from).replace(QStringLiteral("%1"), QString::fromLatin1(table)),
        QStringLiteral("join Sprawy S on S.Lp = P.Lp_Sprawy"),
    };
}

// The code of a folded character in a prefix key: digits, then letters,
// then one code for every other character; 0 ends a word.
inline quint64 prefixCode(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return 1 + quint64(c - u'0');
    if (c >= u'a' && c <= u'z')
        return 11 + quint64(c - u'a');
    return 37;
}

// A prefix key: the marker bits, then the first kPrefixLetters characters
// of a word, 6 bits each, the first highest; so the keys of the words a
// text begins lie between the text's key and that key with every bit after
// the text's characters set.
constexpr int kPrefixLetters = 10;
constexpr quint64 kPrefixMarker = quint64(0x7) << 60;

quint64 packPrefix(QStringView word, int *letters)
{
    quint64 key = kPrefixMarker;
    const int n = int(std::min<qsizetype>(word.size(), kPrefixLetters));
    for (int i = 0; i < n; ++i)
        key |= prefixCode(word.at(i).unicode()) << (6 * (kPrefixLetters - 1 - i));
    if (letters)
        *letters = n;
    return key;
}

// A name folded with its joiners dropped, its separators kept: every word
// of NameWords stands in it whole.
QString flatName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isJoiner(c.unicode()))
            continue;
        const char16_t f = fold(c.unicode());
        if (!QChar::isMark(f))
            out.append(QChar(f));
    }
    return out;
}

// Texts joined by `glue`, the empty ones (blanks only) left out.
QString joinPieces(std::initializer_list<QString> pieces, QStringView glue)
{
    QString out;
    for (const QString &piece : pieces) {
        const QString p = piece.trimmed();
        if (p.isEmpty())
            continue;
        if (!out.isEmpty())
            out += glue;
        out += p;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- the rule

QString FoldName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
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
    return legal ? dropLegalForms(words) : words;
}

QString SearchKey(const PartyEntry &party)
{
    const Words w = wordsOf(party);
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
    return SearchMatches(NameWords(typed, true), SearchKey(party));
}

bool SameParty(const PartyEntry &a, const PartyEntry &b)
{
    return sameParty(wordsOf(a), wordsOf(b));
}

QString Signatures(const QString &s1, const QString &s2, const QString &s3)
{
    return joinPieces({s1, s2, s3}, u", ");
}

QString SideText(Side side)
{
    return side == Side::Powod ? QStringLiteral("Powód") : QStringLiteral("Pozwany");
}

// ---------------------------------------------------------------- the register

ConflictRegister::ConflictRegister() : query_(std::make_unique<sql::Query>(DM->Baza, DM->Transaction1))
{
}

ConflictRegister::~ConflictRegister() = default;

void ConflictRegister::Load()
{
    words_.clear();
    entries_.clear();
    order_.clear();
    caseSides_.clear();
    keys_.clear();
    read_.clear();
    query_->close();
    indexed_ = PartyWordsReady(*DM->Baza, *DM->Transaction1);
    if (indexed_)
        return; // each search reads its parties
    // The texts of the list are composed here from the columns (Text): the
    // engine composing them for every party took as long as reading them.
    QStringList lines = partiesOfSide("Powods", "Pozwany", 1);
    lines << QStringLiteral("union all");
    lines << partiesOfSide("Pozwani", "Powod", 2);
    takeRows(lines);
}

void ConflictRegister::readIndexed(const std::vector<KeyRange> &ranges)
{
    QStringList within;
    for (const KeyRange &r : ranges)
        within << QStringLiteral("W.Prefiks between %1 and %2").arg(r.from).arg(r.to);
    const QString keyed = QStringLiteral("from Slowa_stron W join %1 P on P.Lp = W.Lp_strony");
    const QString noted = QStringLiteral("from Strony_zmienione M join %1 P on P.Lp = M.Lp_strony");
    // The parties with a word the typed words may begin, and every party
    // changed since its keys were made; a party may come more than once.
    QStringList lines;
    const struct {
        const char *table, *otherSide;
        int order;
    } sides[] = {{"Powods", "Pozwany", 1}, {"Pozwani", "Powod", 2}};
    for (const auto &side : sides) {
        if (!lines.isEmpty())
            lines << QStringLiteral("union all");
        lines
            << partiesOfSide(side.table, side.otherSide, side.order, keyed)
            << QStringLiteral("where W.Strona = %1 and (%2)").arg(side.order).arg(within.join(QStringLiteral(" or ")));
        lines << QStringLiteral("union all") << partiesOfSide(side.table, side.otherSide, side.order, noted)
              << QStringLiteral("where M.Strona = %1").arg(side.order);
    }
    takeRows(lines);
    read_ = ranges;
}

void ConflictRegister::takeRows(const QStringList &statement)
{
    words_.clear();
    entries_.clear();
    keys_.clear();
    // No order: sorting rows this wide would cost the engine far more than
    // sorting their keys here.
    SetStatement(query_.get(), DM->Transaction1, statement);
    query_->prepare();
    query_->open();
    query_->fetchAll();
    const sql::Query &q = *query_;
    const int company = q.fieldIndex(QStringLiteral("Nazwa"));
    const int surname = q.fieldIndex(QStringLiteral("Nazwisko"));
    const int first = q.fieldIndex(QStringLiteral("Imie"));
    const int lp = q.fieldIndex(QStringLiteral("Lp_Sprawy"));
    const int side = q.fieldIndex(QStringLiteral("Kolejnosc"));
    const int zo = q.fieldIndex(QStringLiteral("ZO"));
    const int zolp = q.fieldIndex(QStringLiteral("ZOLp"));
    const int partyLp = q.fieldIndex(QStringLiteral("Lp_strony"));
    const int n = q.recordCount();

    // Read from the index: each row's search key, matched row by row. Read
    // whole: every word of every party, sorted, so that the words a typed
    // word begins are one range.
    if (indexed_)
        keys_.reserve(size_t(n));
    else
        entries_.reserve(size_t(n) * 3);
    auto add = [this](const QStringList &words, int row, bool name) {
        for (const QString &w : words) {
            entries_.push_back({quint32(words_.size()), quint32(w.size()), row, name});
            words_ += w;
        }
    };
    struct Rank {
        qint64 zolp;
        QString zo;
        qint64 lp;
        int side;
        qint64 party;
        int row;
    };
    std::vector<Rank> ranks;
    ranks.reserve(size_t(n));
    caseSides_.resize(size_t(n));
    for (int r = 0; r < n; ++r) {
        const PartyEntry party{q.text(r, company), q.text(r, surname), q.text(r, first)};
        if (indexed_) {
            keys_.push_back(SearchKey(party));
        } else {
            const Words w = wordsOf(party);
            add(w.surname, r, true);
            add(w.company, r, true);
            add(w.first, r, false);
        }
        const qint64 caseLp = q.text(r, lp).toLongLong();
        const int s = q.text(r, side).toInt();
        caseSides_[size_t(r)] = caseLp * 2 + s;
        ranks.push_back({q.isNull(r, zolp) ? std::numeric_limits<qint64>::max() : q.text(r, zolp).toLongLong(),
                         q.text(r, zo), caseLp, s, q.text(r, partyLp).toLongLong(), r});
    }
    const char16_t *base = reinterpret_cast<const char16_t *>(words_.constData());
    auto word = [base](const Entry &e) { return std::u16string_view(base + e.offset, e.length); };
    std::sort(entries_.begin(), entries_.end(), [&](const Entry &a, const Entry &b) {
        const int c = word(a).compare(word(b));
        return c != 0 ? c < 0 : a.row < b.row;
    });
    // The order of the list: by case number (the register's sort key, then
    // the number as typed), plaintiffs before defendants, parties in the
    // order they were entered.
    std::sort(ranks.begin(), ranks.end(), [](const Rank &a, const Rank &b) {
        return std::tie(a.zolp, a.zo, a.lp, a.side, a.party) < std::tie(b.zolp, b.zo, b.lp, b.side, b.party);
    });
    order_.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        order_[size_t(ranks[size_t(i)].row)] = i;
    seen_.assign(size_t(n), 0);
    count_.assign(size_t(n), 0);
    name_.assign(size_t(n), 0);
    generation_ = 0;
}

QString ConflictRegister::Text(int row, Column column) const
{
    const sql::Query &q = *query_;
    if (!q.isOpen() || row < 0 || row >= q.recordCount())
        return {};
    auto field = [&](const char *name) { return q.text(row, q.fieldIndex(QString::fromLatin1(name))); };
    switch (column) {
    case Column::Strona: return SideText(field("Kolejnosc") == QLatin1String("1") ? Side::Powod : Side::Pozwany);
    case Column::ZO: return field("ZO");
    case Column::Nazwa: return joinPieces({field("Nazwa"), field("Nazwisko"), field("Imie")}, u" ");
    case Column::Sygnatury: return Signatures(field("Sygnatura1"), field("Sygnatura2"), field("Sygnatura3"));
    case Column::DrugaStrona: return field("Druga_strona");
    case Column::Rodzaj: return field("Rodzaj_sprawy");
    case Column::Komornik: {
        const QString day = field("Data_komornika");
        return day.isEmpty() ? QStringLiteral("nie") : QStringLiteral("tak, ") + day;
    }
    }
    return {};
}

QString ConflictRegister::CaseLp(int row) const
{
    const sql::Query &q = *query_;
    return q.isOpen() && row >= 0 && row < q.recordCount() ? q.text(row, q.fieldIndex(QStringLiteral("Lp_Sprawy")))
                                                           : QString();
}

Side ConflictRegister::SideOf(int row) const
{
    return caseSides_.at(size_t(row)) % 2 == 1 ? Side::Powod : Side::Pozwany;
}

std::vector<int> ConflictRegister::Search(QStringView typed)
{
    std::vector<int> rows;
    const QStringList words = NameWords(typed.left(TypedLimit), true);
    if (words.isEmpty())
        return rows;
    if (indexed_) {
        std::vector<KeyRange> ranges;
        for (const QString &w : words)
            ranges.push_back(PrefixKeyRange(w));
        // The parties read for an earlier search hold every party this one
        // may find when each typed word begins where an earlier one did
        // (typing on, or taking letters back to what was read).
        const bool covered = !read_.empty() && std::all_of(ranges.begin(), ranges.end(), [this](const KeyRange &r) {
            return std::any_of(read_.begin(), read_.end(),
                               [&r](const KeyRange &o) { return o.from <= r.from && r.to <= o.to; });
        });
        if (!covered)
            readIndexed(ranges);
        const QStringList needles = needlesOf(words);
        for (size_t r = 0; r < keys_.size(); ++r)
            if (matchesNeedles(needles, keys_[r]))
                rows.push_back(int(r));
        return ordered(std::move(rows));
    }
    if (entries_.empty())
        return rows;
    // A row is found when every typed word begins a word of its party, at
    // least one a word of its surname or company name (SearchMatches). Each
    // typed word counts once per row: count_ holds how many words in a row
    // a row has met in this search (seen_ tells this search from earlier
    // ones).
    if (++generation_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        generation_ = 1;
    }
    const char16_t *base = reinterpret_cast<const char16_t *>(words_.constData());
    auto range = [&](const QString &w) {
        const std::u16string_view prefix(reinterpret_cast<const char16_t *>(w.constData()), size_t(w.size()));
        auto from =
            std::lower_bound(entries_.begin(), entries_.end(), prefix, [base](const Entry &e, std::u16string_view p) {
                return std::u16string_view(base + e.offset, e.length).compare(p) < 0;
            });
        auto to = from;
        while (to != entries_.end() && std::u16string_view(base + to->offset, to->length).starts_with(prefix))
            ++to;
        return std::make_pair(from, to);
    };
    const int n = int(words.size());
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator> last;
    for (int i = 0; i < n; ++i) {
        last = range(words.at(i));
        for (auto e = last.first; e != last.second; ++e) {
            const size_t r = size_t(e->row);
            if (i == 0 && seen_[r] != generation_) {
                seen_[r] = generation_;
                count_[r] = 0;
                name_[r] = 0;
            }
            if (seen_[r] != generation_)
                continue;
            if (count_[r] == i) {
                count_[r] = i + 1;
                name_[r] |= e->name;
            } else if (count_[r] == i + 1) {
                name_[r] |= e->name;
            }
        }
    }
    for (auto e = last.first; e != last.second; ++e) {
        const size_t r = size_t(e->row);
        if (seen_[r] == generation_ && count_[r] == n && name_[r]) {
            rows.push_back(int(r));
            count_[r] = n + 1; // once
        }
    }
    return ordered(std::move(rows));
}

std::vector<int> ConflictRegister::ordered(std::vector<int> rows) const
{
    std::sort(rows.begin(), rows.end(), [this](int a, int b) { return order_[size_t(a)] < order_[size_t(b)]; });
    // The rows of one case and side follow each other: the first found
    // stands for them.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [this](int a, int b) { return caseSides_[size_t(a)] == caseSides_[size_t(b)]; }),
               rows.end());
    return rows;
}

// ---------------------------------------------------------------- the parties' word index

namespace {

// A plaintiffs' or defendants' table, its number in the index's tables and
// the trigger that notes its changes.
struct PartyTable {
    const char *table;
    int side;
    const char *trigger; // as the system tables hold it (upper case)
};
const PartyTable kPartyTables[] = {{"Powods", 1, "TR_POWODS_SLOWA"}, {"Pozwani", 2, "TR_POZWANI_SLOWA"}};

// The index's tables, made before its triggers, and its indexes, made
// after the keys of a whole register are written (at once faster than row
// by row). A row of Slowa_stron holds a prefix key of a party (Prefiks)
// and one of its other keys (Slowo), either of them NULL when the party has
// fewer of that kind: a row costs the engine far more than its width (its
// header and the room kept on the page for its later versions), and a
// person's two keys, its surname's prefix and "i" with its first name, then
// take one row.
const store::SchemaObject kIndexTables[] = {
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "SLOWA_STRON",
     "CREATE TABLE Slowa_stron (Strona SMALLINT NOT NULL, Lp_strony INTEGER NOT NULL, Prefiks BIGINT, Slowo BIGINT)"},
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "STRONY_ZMIENIONE",
     "CREATE TABLE Strony_zmienione (Lp BIGINT NOT NULL, Strona SMALLINT NOT NULL, Lp_strony INTEGER NOT NULL,"
     " CONSTRAINT PK_Strony_zmienione PRIMARY KEY (Lp))"},
    {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_STRONY_ZMIENIONE", "CREATE GENERATOR G_Strony_zmienione"},
    {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_SLOWA_STRON_WERSJA", "CREATE GENERATOR G_Slowa_stron_wersja"},
};
const store::SchemaObject kIndexIndexes[] = {
    // By side and key: a search of one side reads none of the other's keys.
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_SLOWA_STRON_STRONA_PREFIKS",
     "CREATE INDEX IX_Slowa_stron_Strona_prefiks ON Slowa_stron (Strona, Prefiks)"},
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_SLOWA_STRON_STRONA_SLOWO",
     "CREATE INDEX IX_Slowa_stron_Strona_slowo ON Slowa_stron (Strona, Slowo)"},
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_SLOWA_STRON_STRONA",
     "CREATE INDEX IX_Slowa_stron_Strona ON Slowa_stron (Strona, Lp_strony)"},
};

// The version of the keys (PartyKeys) the index holds, kept in the generator
// G_Slowa_stron_wersja (not transactional: a change is seen by every client
// at once). 0 while the index is being made; a lower version is made anew,
// a higher one (a later program's) is left as it is and not used.
constexpr int kKeysVersion = 4;

// How often the making of the whole index reports its progress, and how
// many parties pass between two updates of the figure.
constexpr int kProgressMs = 100;
constexpr int kProgressParties = 256;

QString triggerStatement(const PartyTable &t)
{
    // Every change of a party is noted, whoever makes it; a note only makes
    // the check read the party itself.
    return QStringLiteral("CREATE TRIGGER TR_%1_slowa FOR %1 AFTER INSERT OR UPDATE OR DELETE AS\n"
                          "BEGIN\n"
                          "  INSERT INTO Strony_zmienione (Lp, Strona, Lp_strony)\n"
                          "  VALUES (GEN_ID(G_Strony_zmienione, 1), %2, COALESCE(NEW.Lp, OLD.Lp));\n"
                          "END")
        .arg(QString::fromLatin1(t.table))
        .arg(t.side);
}

void run(sql::Query &q, const QString &statement)
{
    q.setSql({statement});
    q.execute();
    q.unprepare();
}

// The version the file's index holds: -1 without its generator.
int storedVersion(sql::Query &q)
{
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_SLOWA_STRON_WERSJA'")});
    q.open();
    const bool present = q.text(0, 0) == QLatin1String("1");
    q.close();
    q.unprepare();
    if (!present)
        return -1;
    q.setSql({QStringLiteral("SELECT GEN_ID(G_Slowa_stron_wersja, 0) FROM RDB$DATABASE")});
    q.open();
    const int version = q.text(0, 0).toInt();
    q.close();
    q.unprepare();
    return version;
}

void setVersion(sql::Connection &connection, const QStringList &params, int version)
{
    sql::Transaction t(&connection);
    t.setParams(params);
    t.setUpkeep(true);
    sql::Query q(&connection, &t);
    run(q, QStringLiteral("SET GENERATOR G_Slowa_stron_wersja TO %1").arg(version));
    t.commit();
}

// A party's keys as the index holds them: its prefix keys and its other
// keys, each sorted, each once.
struct HeldKeys {
    std::vector<qint64> prefix, other;
};
HeldKeys indexKeys(const PartyEntry &party);

// The statements that write the index, each prepared once. Keys are
// written a batch at a time: one statement per key cost more than making
// the keys.
class KeyWriter {
public:
    KeyWriter(sql::Connection &connection, sql::Transaction &transaction)
        : insert_(&connection, &transaction), dropKeys_(&connection, &transaction), dropNote_(&connection, &transaction)
    {
        insert_.setSql({QStringLiteral(
            "INSERT INTO Slowa_stron (Strona, Lp_strony, Prefiks, Slowo) VALUES (:Strona, :Lp, :Prefiks, :Slowo)")});
        dropKeys_.setSql({QStringLiteral("DELETE FROM Slowa_stron WHERE Strona = :Strona AND Lp_strony = :Lp")});
        dropNote_.setSql({QStringLiteral("DELETE FROM Strony_zmienione WHERE Lp = :Lp")});
        for (int side = 0; side < 2; ++side) {
            batches_[side] = std::make_unique<sql::Query>(&connection, &transaction);
            // A block of inserts: the engine runs them without a row to
            // select each from. (": L" is the block's own variable; ":L"
            // would be taken for a parameter of the statement.)
            QStringList params, inserts;
            for (int i = 0; i < kBatch; ++i) {
                params << QStringLiteral("L%1 INTEGER = :L%1, P%1 BIGINT = :P%1, K%1 BIGINT = :K%1").arg(i);
                inserts << QStringLiteral("INSERT INTO Slowa_stron (Strona, Lp_strony, Prefiks, Slowo) VALUES (%1, : "
                                          "L%2, : P%2, : K%2);")
                               .arg(side + 1)
                               .arg(i);
            }
            QStringList lines{QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) +
                              QStringLiteral(") AS BEGIN")};
            lines << inserts << QStringLiteral("END");
            batches_[side]->setSql(lines);
        }
    }
    // Written at the latest by flush.
    void addKeys(int side, const QString &partyLp, const PartyEntry &party)
    {
        if (side != side_)
            flush();
        side_ = side;
        const HeldKeys keys = indexKeys(party);
        for (size_t i = 0; i < std::max(keys.prefix.size(), keys.other.size()); ++i) {
            pending_.push_back({partyLp, keyText(keys.prefix, i), keyText(keys.other, i)});
            if (pending_.size() == size_t(kBatch))
                writeBatch();
        }
    }
    void dropKeys(int side, const QString &partyLp)
    {
        flush();
        dropKeys_.setParam(QStringLiteral("Strona"), QString::number(side));
        dropKeys_.setParam(QStringLiteral("Lp"), partyLp);
        dropKeys_.execute();
    }
    void dropNote(const QString &note)
    {
        dropNote_.setParam(QStringLiteral("Lp"), note);
        dropNote_.execute();
    }
    // Writes the keys not yet written.
    void flush()
    {
        if (pending_.empty())
            return;
        insert_.setParam(QStringLiteral("Strona"), QString::number(side_));
        for (const Row &row : pending_) {
            insert_.setParam(QStringLiteral("Lp"), row.lp);
            insert_.setParam(QStringLiteral("Prefiks"), row.prefix);
            insert_.setParam(QStringLiteral("Slowo"), row.other);
            insert_.execute();
        }
        pending_.clear();
    }

private:
    static constexpr int kBatch = 128;
    // A row to write: its party and keys as texts, an empty one for NULL.
    struct Row {
        QString lp, prefix, other;
    };
    static QString keyText(const std::vector<qint64> &keys, size_t i)
    {
        return i < keys.size() ? QString::number(keys[i]) : QString();
    }
    void writeBatch()
    {
        static const std::vector<std::array<QString, 3>> names = [] {
            std::vector<std::array<QString, 3>> out;
            for (int i = 0; i < kBatch; ++i)
                out.push_back(
                    {QStringLiteral("L%1").arg(i), QStringLiteral("P%1").arg(i), QStringLiteral("K%1").arg(i)});
            return out;
        }();
        sql::Query &q = *batches_[side_ - 1];
        for (int i = 0; i < kBatch; ++i) {
            const Row &row = pending_[size_t(i)];
            q.setParam(names[size_t(i)][0], row.lp);
            q.setParam(names[size_t(i)][1], row.prefix);
            q.setParam(names[size_t(i)][2], row.other);
        }
        q.execute();
        pending_.clear();
    }
    sql::Query insert_, dropKeys_, dropNote_;
    std::unique_ptr<sql::Query> batches_[2];
    int side_ = 1;
    std::vector<Row> pending_;
};

// The noted parties get their keys anew and their notes go; in one
// transaction. Returns how many parties there were.
int takeNotes(sql::Connection &connection, const QStringList &params)
{
    sql::Transaction t(&connection);
    t.setParams(params);
    t.setUpkeep(true);
    sql::Query q(&connection, &t);
    KeyWriter writer(connection, t);
    std::vector<std::tuple<QString, QString, PartyEntry, bool>> notes; // note, party, its names, whether it is there
    std::set<std::pair<int, QString>> parties;
    int taken = 0;
    for (const PartyTable &table : kPartyTables) {
        q.setSql({QStringLiteral("SELECT M.Lp, M.Lp_strony, P.Lp, P.Nazwa, P.Nazwisko, P.Imie FROM Strony_zmienione M"),
                  QStringLiteral("LEFT JOIN %1 P ON P.Lp = M.Lp_strony WHERE M.Strona = %2 ORDER BY M.Lp")
                      .arg(QLatin1String(table.table))
                      .arg(table.side)});
        q.open();
        q.fetchAll();
        notes.clear();
        for (int r = 0; r < q.recordCount(); ++r)
            notes.emplace_back(q.text(r, 0), q.text(r, 1), PartyEntry{q.text(r, 3), q.text(r, 4), q.text(r, 5)},
                               !q.isNull(r, 2));
        q.close();
        q.unprepare();
        for (const auto &[note, party, names, there] : notes) {
            writer.dropNote(note);
            if (!parties.insert({table.side, party}).second)
                continue;
            ++taken;
            writer.dropKeys(table.side, party);
            if (there)
                writer.addKeys(table.side, party, names);
        }
    }
    writer.flush();
    t.commit();
    return taken;
}

// The index's indexes, each made by the engine in one step (about half a
// second each on a register of 100,000 cases): both at once, on connections
// of their own. Throws the first database error.
void makeIndexes(sql::Connection &connection, const QStringList &params)
{
    std::vector<std::future<void>> made;
    for (const store::SchemaObject &index : kIndexIndexes) {
        made.push_back(std::async(std::launch::async, [&connection, &params, &index] {
            sql::Connection own;
            own.setDatabaseName(connection.databaseName());
            own.setParams(connection.params());
            own.open();
            store::CreateMissingObjects(own, params, std::span<const store::SchemaObject>(&index, 1));
            own.close();
        }));
    }
    for (std::future<void> &m : made)
        m.wait();
    for (std::future<void> &m : made)
        m.get();
}

// Gives the file the index for every party: its tables, then in one
// transaction the triggers and the keys of every party, then its indexes;
// sets `percent` as it goes (up to 90 when the keys are written). Returns
// how many parties got their keys.
int makeWholeIndex(sql::Connection &connection, const QStringList &params, std::atomic<int> &percent)
{
    constexpr int kWriters = 2;
    // The tables first: data definition is committed before it is used.
    store::CreateMissingObjects(connection, params, kIndexTables);
    // From here until the keys are whole no client uses the index.
    setVersion(connection, params, 0);
    // Keys of earlier rules go with their table (deleted a row at a time,
    // their indexes kept up to date, they would take several times as long
    // as the whole making); when another client still holds the table, they
    // are deleted below.
    try {
        sql::Transaction t(&connection);
        t.setParams(params);
        t.setUpkeep(true);
        sql::Query q(&connection, &t);
        q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SLOWA_STRON'")});
        q.open();
        const bool present = q.text(0, 0) == QLatin1String("1");
        q.close();
        q.unprepare();
        if (present) {
            run(q, QStringLiteral("DROP TABLE Slowa_stron"));
            t.commit();
            store::CreateMissingObjects(connection, params, std::span<const store::SchemaObject>(kIndexTables, 1));
        }
    } catch (const sql::Error &) {
    }
    // The triggers and the keys of every party together: from the moment
    // the triggers are there, every party has its keys or a note. No other
    // client writes a party meanwhile (it would have neither): the two tables
    // are reserved, and a client that has written one and not ended makes
    // this wait for a later start.
    sql::Transaction t(&connection);
    QStringList reserved = params;
    for (const PartyTable &table : kPartyTables)
        reserved << QStringLiteral("protected_read ") + QLatin1String(table.table);
    t.setParams(reserved);
    t.setUpkeep(true);
    sql::Query q(&connection, &t);
    for (const PartyTable &table : kPartyTables) {
        q.setSql(
            {QStringLiteral("SELECT COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1'")
                 .arg(QLatin1String(table.trigger))});
        q.open();
        const QString inactive = q.recordCount() > 0 ? q.text(0, 0) : QString();
        q.close();
        q.unprepare();
        if (inactive.isNull())
            run(q, triggerStatement(table));
        else if (inactive != QLatin1String("0"))
            run(q, QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(QLatin1String(table.trigger)));
    }
    run(q, QStringLiteral("DELETE FROM Slowa_stron"));
    run(q, QStringLiteral("DELETE FROM Strony_zmienione"));
    // How far it has gone: the keys of the parties up to 90 per cent, then
    // the two indexes.
    q.setSql(
        {QStringLiteral("SELECT (SELECT COUNT(*) FROM Powods) + (SELECT COUNT(*) FROM Pozwani) FROM RDB$DATABASE")});
    q.open();
    const qint64 total = std::max<qint64>(1, q.text(0, 0).toLongLong());
    q.close();
    q.unprepare();
    // The keys are written by kWriters connections at once, each taking the
    // parties whose number leaves its remainder, in a transaction of its
    // own: the engine inserts on every core, and the pages each one wrote go
    // to the disk at its commit beside the others'. The parties cannot
    // change meanwhile (this transaction reserves them); the triggers come
    // with its commit, after every writer's: an end before that leaves the
    // version at 0, and the index is made anew.
    std::atomic<qint64> taken{0};
    auto writeShare = [&](int share) {
        sql::Connection own;
        own.setDatabaseName(connection.databaseName());
        own.setParams(connection.params());
        own.open();
        sql::Transaction w(&own);
        w.setParams(params);
        w.setUpkeep(true);
        {
            KeyWriter writer(own, w);
            for (const PartyTable &table : kPartyTables) {
                sql::Query parties(&own, &w);
                parties.setSql({QStringLiteral("SELECT Lp, Nazwa, Nazwisko, Imie FROM %1 WHERE ABS(MOD(Lp, %2)) = %3")
                                    .arg(QLatin1String(table.table))
                                    .arg(kWriters)
                                    .arg(share)});
                parties.open();
                // Read a row at a time: the register may hold millions of parties.
                for (bool row = parties.recordCount() > 0; row; row = parties.fetchInPlace()) {
                    writer.addKeys(table.side, parties.text(0, 0),
                                   PartyEntry{parties.text(0, 1), parties.text(0, 2), parties.text(0, 3)});
                    const qint64 n = ++taken;
                    if (n % kProgressParties == 0) {
                        // Never lower than what another writer told.
                        const int p = int(std::min<qint64>(n, total) * 90 / total);
                        int told = percent.load();
                        while (p > told && !percent.compare_exchange_weak(told, p)) {
                        }
                    }
                }
                parties.close();
            }
            writer.flush();
        }
        w.commit();
        own.close();
    };
    std::vector<std::future<void>> writers;
    for (int share = 0; share < kWriters; ++share)
        writers.push_back(std::async(std::launch::async, writeShare, share));
    for (std::future<void> &w : writers)
        w.wait();
    for (std::future<void> &w : writers)
        w.get();
    t.commit();
    percent = 90;
    // Ready only now: an end before this makes it anew at the next start.
    setVersion(connection, params, kKeysVersion);
    makeIndexes(connection, params);
    return int(taken);
}

} // namespace

qint64 WordKey(QStringView text)
{
    quint64 h = 14695981039346656037ULL;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        h = (h ^ (u & 0xFFu)) * 1099511628211ULL;
        h = (h ^ (u >> 8)) * 1099511628211ULL;
    }
    return static_cast<qint64>(h);
}

namespace {

// The keys of a party's words: held (the index's side) or sought (the
// check's). A surname word, and the name of a company of one word, is found
// by its prefix key (the key the conflict window's box reads too): one key
// serves both.
HeldKeys keysOf(const Words &w, bool sought)
{
    HeldKeys keys;
    auto add = [&keys](QStringView kind, const QString &text) {
        keys.other.push_back(WordKey(kind.toString() + QLatin1Char(' ') + text));
    };
    auto prefix = [&keys](const QString &word) { keys.prefix.push_back(qint64(packPrefix(word, nullptr))); };
    if (w.company.size() > 1)
        add(u"f", w.company.join(QLatin1Char(' ')));
    if (!sought) {
        for (const QString &word : w.company)
            prefix(word);
    } else if (w.company.size() == 1) {
        prefix(w.company.front());
    }
    for (const QString &surname : w.surname) {
        if (!sought || w.first.isEmpty())
            prefix(surname);
        if (sought ? !w.first.isEmpty() : w.first.isEmpty())
            add(u"b", surname);
        for (const QString &first : w.first)
            add(u"i", surname + QLatin1Char(' ') + first);
    }
    for (std::vector<qint64> *list : {&keys.prefix, &keys.other}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return keys;
}

// Both kinds of keys in one list, sorted, each once.
std::vector<qint64> allKeys(const HeldKeys &keys)
{
    std::vector<qint64> all = keys.prefix;
    all.insert(all.end(), keys.other.begin(), keys.other.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::vector<qint64> prefixKeysOf(const Words &w)
{
    std::vector<qint64> keys;
    for (const QStringList *list : {&w.surname, &w.company})
        for (const QString &word : *list)
            keys.push_back(qint64(packPrefix(word, nullptr)));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

HeldKeys indexKeys(const PartyEntry &party)
{
    return keysOf(wordsOf(party), false);
}

} // namespace

std::vector<qint64> PartyKeys(const PartyEntry &party)
{
    return allKeys(keysOf(wordsOf(party), false));
}

std::vector<qint64> PartyKeysSought(const PartyEntry &party)
{
    return allKeys(keysOf(wordsOf(party), true));
}

std::vector<qint64> NamePrefixKeys(const PartyEntry &party)
{
    return prefixKeysOf(wordsOf(party));
}

KeyRange PrefixKeyRange(QStringView word)
{
    int letters = 0;
    const quint64 from = packPrefix(word, &letters);
    const int rest = 6 * (kPrefixLetters - letters); // at most 60 bits
    const quint64 to = from | ((quint64(1) << rest) - 1);
    return {qint64(from), qint64(to)};
}

bool PartyWordsReady(sql::Connection &connection, sql::Transaction &transaction)
{
    sql::Query q(&connection, &transaction);
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('%1', '%2')")
                  .arg(QLatin1String(kPartyTables[0].trigger), QLatin1String(kPartyTables[1].trigger)),
              QStringLiteral("AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0")});
    q.open();
    const bool triggers = q.text(0, 0) == QLatin1String("2");
    q.close();
    q.unprepare();
    return triggers && storedVersion(q) == kKeysVersion;
}

int PreparePartyWords(sql::Connection &connection, const QStringList &params, const std::function<void(int)> &progress)
{
    int version = -1;
    bool ready = false;
    {
        sql::Transaction t(&connection);
        t.setParams(params);
        t.setUpkeep(true);
        ready = PartyWordsReady(connection, t);
        sql::Query q(&connection, &t);
        version = storedVersion(q);
        t.commit();
    }
    if (ready) {
        const int taken = takeNotes(connection, params);
        store::CreateMissingObjects(connection, params, kIndexIndexes);
        return taken;
    }
    if (version > kKeysVersion)
        return 0; // a later program's keys: the check reads without them
    // The work goes on in a thread of its own, on a connection of its own,
    // while this one tells how far it has gone: the engine's long steps (the
    // commit of the keys, the indexes) leave no gap in the reports.
    std::atomic<int> percent{0};
    auto tell = [&progress](int p) {
        if (progress)
            progress(p);
    };
    tell(0);
    std::future<int> work = std::async(std::launch::async, [&connection, &params, &percent] {
        sql::Connection own;
        own.setDatabaseName(connection.databaseName());
        own.setParams(connection.params());
        own.open();
        const int taken = makeWholeIndex(own, params, percent);
        own.close();
        return taken;
    });
    while (work.wait_for(std::chrono::milliseconds(kProgressMs)) != std::future_status::ready)
        tell(percent);
    const int taken = work.get();
    tell(100);
    return taken;
}

// ---------------------------------------------------------------- the new case

std::vector<SideConflict> FindSideConflicts(const QVector<PartyEntry> &powody, const QVector<PartyEntry> &pozwani)
{
    struct Found {
        QString lp;
        Side side;
        qint64 partyLp; // of the party shown: the first written of its case and side
        QString party;
    };
    std::vector<Found> found;
    std::map<std::pair<QString, int>, size_t> seen; // case and side: its place in found
    // The parties are read in one snapshot: the index's keys and notes as
    // one moment left them, whatever another client commits meanwhile.
    sql::Transaction snapshot(DM->Baza);
    snapshot.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")});
    sql::Query parties(DM->Baza, &snapshot);
    // A new plaintiff among the register's defendants, a new defendant
    // among its plaintiffs.
    const struct {
        const QVector<PartyEntry> &parties;
        const PartyTable &table;
        Side existing;
    } passes[] = {{powody, kPartyTables[1], Side::Pozwany}, {pozwani, kPartyTables[0], Side::Powod}};
    const bool indexed = PartyWordsReady(*DM->Baza, snapshot);
    for (const auto &pass : passes) {
        if (pass.parties.isEmpty())
            continue;
        std::vector<Words> wanted;
        // A party can be the same only when its surname or company name
        // holds one of these words: the rows that do not are passed over
        // before their words are made.
        QStringList needed;
        HeldKeys keys; // sought: a prefix key meets the prefix keys held, another key the other keys
        for (const PartyEntry &p : pass.parties) {
            wanted.push_back(wordsOf(p));
            needed << wanted.back().surname << wanted.back().company;
            const HeldKeys sought = keysOf(wanted.back(), true);
            keys.prefix.insert(keys.prefix.end(), sought.prefix.begin(), sought.prefix.end());
            keys.other.insert(keys.other.end(), sought.other.begin(), sought.other.end());
        }
        if (keys.prefix.empty() && keys.other.empty())
            continue; // no surname and no company name: the same as nobody
        const QString columns = QStringLiteral("Select P.Lp, P.Lp_Sprawy, P.Nazwa, P.Nazwisko, P.Imie");
        const QString table = QString::fromLatin1(pass.table.table);
        if (indexed && keys.prefix.size() + keys.other.size() <= 1000) {
            // The parties with one of the keys, and the parties noted as
            // changed since their keys were made.
            QStringList lines;
            const struct {
                const std::vector<qint64> &keys;
                const char *column;
            } kinds[] = {{keys.prefix, "Prefiks"}, {keys.other, "Slowo"}};
            for (const auto &kind : kinds) {
                if (kind.keys.empty())
                    continue;
                QStringList keyTexts;
                for (qint64 key : kind.keys)
                    keyTexts << QString::number(key);
                lines << columns << QStringLiteral("from Slowa_stron W join %1 P on P.Lp = W.Lp_strony").arg(table)
                      << QStringLiteral("where W.Strona = %1 and W.%2 in (%3)")
                             .arg(pass.table.side)
                             .arg(QLatin1String(kind.column), keyTexts.join(QLatin1Char(',')))
                      << QStringLiteral("union");
            }
            lines << columns << QStringLiteral("from Strony_zmienione M join %1 P on P.Lp = M.Lp_strony").arg(table)
                  << QStringLiteral("where M.Strona = %1").arg(pass.table.side);
            SetStatement(&parties, &snapshot, lines);
        } else {
            SetStatement(&parties, &snapshot, {columns + QStringLiteral(" from %1 P").arg(table)});
        }
        parties.prepare();
        parties.open();
        parties.fetchAll();
        const sql::Query &q = parties;
        const int partyLp = q.fieldIndex(QStringLiteral("Lp")), lp = q.fieldIndex(QStringLiteral("Lp_Sprawy")),
                  nazwa = q.fieldIndex(QStringLiteral("Nazwa")), nazwisko = q.fieldIndex(QStringLiteral("Nazwisko")),
                  imie = q.fieldIndex(QStringLiteral("Imie"));
        for (int r = 0; r < q.recordCount(); ++r) {
            const PartyEntry existing{q.text(r, nazwa), q.text(r, nazwisko), q.text(r, imie)};
            const QString folded = flatName(existing.Nazwisko) + QLatin1Char(' ') + flatName(existing.Nazwa);
            if (std::none_of(needed.begin(), needed.end(), [&](const QString &w) { return folded.contains(w); }))
                continue;
            const Words words = wordsOf(existing);
            if (std::none_of(wanted.begin(), wanted.end(), [&](const Words &w) { return sameParty(w, words); }))
                continue;
            Found f{q.text(r, lp), pass.existing, q.text(r, partyLp).toLongLong(),
                    joinPieces({existing.Nazwa, existing.Nazwisko, existing.Imie}, u" ")};
            const auto [at, added] = seen.try_emplace({f.lp, int(pass.existing)}, found.size());
            if (added)
                found.push_back(std::move(f));
            else if (f.partyLp < found[at->second].partyLp)
                found[at->second] = std::move(f);
        }
        DM->CloseQuery(&parties);
    }
    snapshot.commit();
    sql::Query *q = DM->qDodajSprawe;

    // The cases found: their numbers and signatures, a few hundred keys at a time.
    struct Case {
        QString zo;
        qint64 zolp = 0;
        QString sygnatury;
    };
    std::map<QString, Case> casesOf;
    std::vector<QString> keys;
    for (const Found &f : found)
        if (casesOf.emplace(f.lp, Case{}).second)
            keys.push_back(f.lp);
    for (size_t from = 0; from < keys.size(); from += 500) {
        QStringList in;
        for (size_t i = from; i < keys.size() && i < from + 500; ++i)
            in << QString::number(keys[i].toLongLong()); // keys read from the database: whole numbers
        SetStatement(q, DM->tDodajSprawe,
                     {QStringLiteral("Select S.Lp, S.ZO, S.ZOLp, S.Sygnatura1, S.Sygnatura2, S.Sygnatura3"),
                      QStringLiteral("from Sprawy S where S.Lp in (%1)").arg(in.join(QLatin1Char(',')))});
        q->prepare();
        q->open();
        q->fetchAll();
        for (int r = 0; r < q->recordCount(); ++r)
            casesOf[q->text(r, 0)] = {q->text(r, 1), q->text(r, 2).toLongLong(),
                                      Signatures(q->text(r, 3), q->text(r, 4), q->text(r, 5))};
        DM->CloseQuery(q);
    }

    std::vector<SideConflict> out;
    for (const Found &f : found) {
        const Case &c = casesOf[f.lp];
        out.push_back({f.lp, c.zo, f.side, c.sygnatury, f.party});
    }
    // By case number, cases of one number by their keys; within a case the
    // new plaintiffs' finds first.
    std::stable_sort(out.begin(), out.end(), [&](const SideConflict &a, const SideConflict &b) {
        const Case &x = casesOf[a.Lp], &y = casesOf[b.Lp];
        const qint64 xl = a.Lp.toLongLong(), yl = b.Lp.toLongLong();
        return std::tie(x.zolp, x.zo, xl) < std::tie(y.zolp, y.zo, yl);
    });
    return out;
}

QString SideConflictText(const std::vector<SideConflict> &conflicts, int shown)
{
    QStringList lines;
    lines << QStringLiteral("Strona nowej sprawy występuje po przeciwnej stronie w sprawach:");
    const int n = int(conflicts.size());
    for (int i = 0; i < n && i < shown; ++i) {
        const SideConflict &c = conflicts[size_t(i)];
        QString line = QStringLiteral("ZO ") + c.ZO + QStringLiteral(" – ") + SideText(c.ExistingSide) +
            QStringLiteral(": ") + c.Party;
        if (!c.Sygnatura.isEmpty())
            line += QStringLiteral(" – ") + c.Sygnatura;
        lines << line;
    }
    if (n > shown)
        lines << QStringLiteral("Pozostałych spraw: %1").arg(n - shown);
    lines << QString() << QStringLiteral("Czy mimo to zapisać sprawę?");
    return lines.join(QLatin1Char('\n'));
}

} // namespace cases
