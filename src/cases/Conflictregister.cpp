#include "Conflictregister.h"

#include "cases/Partynames.h"
#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"
#include "store/Partywordsobjects.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <tuple>

namespace cases {

namespace {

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

} // namespace

QString Signatures(const QString &s1, const QString &s2, const QString &s3)
{
    return JoinPieces({s1, s2, s3}, u", ");
}

QString SideText(Side side)
{
    return side == Side::Powod ? QStringLiteral("Powód") : QStringLiteral("Pozwany");
}

// ---------------------------------------------------------------- the register

ConflictRegister::ConflictRegister()
    : query_(std::make_unique<sql::Query>(&DM->Connection(), DM->RegisterTransaction()))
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
    indexed_ = PartyWordsReady(DM->Connection(), *DM->RegisterTransaction());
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
    const QString noted = QStringLiteral("from Strony_zmienione M join %1 P on P.Lp = M.Lp_strony");
    // The parties with a word the typed words may begin, and every party
    // changed since its keys were made; a party may come more than once.
    QStringList lines;
    for (const store::PartyTable &table : store::kPartyTables) {
        const char *otherSide = table.side == 1 ? "Pozwany" : "Powod";
        QStringList within;
        for (const KeyRange &r : ranges) {
            const KeyRange held = SideKeyRange(table.side, r);
            for (const char *column : {"W.Klucz1", "W.Klucz2"})
                within << QStringLiteral("%1 between %2 and %3").arg(QLatin1String(column)).arg(held.from).arg(held.to);
        }
        if (!lines.isEmpty())
            lines << QStringLiteral("union all");
        lines << partiesOfSide(table.table, otherSide, table.side, store::IndexedParties(table))
              << QStringLiteral("where %1").arg(within.join(QStringLiteral(" or ")));
        lines << QStringLiteral("union all") << partiesOfSide(table.table, otherSide, table.side, noted)
              << QStringLiteral("where M.Strona = %1").arg(table.side);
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
    SetStatement(query_.get(), DM->RegisterTransaction(), statement);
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
            const NameParts w = NamePartsOf(party);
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
    case Column::Nazwa: return JoinPieces({field("Nazwa"), field("Nazwisko"), field("Imie")}, u" ");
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
        const QStringList needles = SearchNeedles(words);
        for (size_t r = 0; r < keys_.size(); ++r)
            if (NeedlesMatch(needles, keys_[r]))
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

} // namespace cases
