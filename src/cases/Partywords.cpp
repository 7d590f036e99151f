#include "Partywords.h"

#include "platform/sql/sql.h"
#include "store/Partywordsobjects.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace cases {

namespace {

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

// The version of the keys (PartyKeys) the index holds, kept in the generator
// G_Slowa_stron_wersja (not transactional: a change is seen by every client
// at once). 0 while the index is being made; a lower version is made anew,
// a higher one (a later program's) is left as it is and not used.
constexpr int kKeysVersion = 6;

// How often the making of the whole index reports its progress, and how
// many parties pass between two updates of the figure.
constexpr int kProgressMs = 100;
constexpr int kProgressParties = 256;
// How many rows of keys a reader hands the writer at a time, and how many
// such chunks the writer commits at once.
constexpr size_t kChunkRows = 4096;
constexpr int kCommitChunks = 8;

void run(sql::Query &q, const QString &statement)
{
    q.setSql({statement});
    q.execute();
    q.unprepare();
}

PartyKeySet indexKeys(const PartyEntry &party);

// The statements that write the index, each prepared once. Keys are
// written a batch at a time, bound by place as numbers: one statement per
// key, or hundreds of values found by name and checked as texts, cost more
// than making the keys.
class KeyWriter {
public:
    KeyWriter(sql::Connection &connection, sql::Transaction &transaction)
        : insert_(&connection, &transaction), batch_(&connection, &transaction), dropKeys_(&connection, &transaction),
          dropNote_(&connection, &transaction)
    {
        insert_.setSql(
            {QStringLiteral("INSERT INTO Slowa_stron (Lp_strony, Klucz1, Klucz2) VALUES (:Lp, :Klucz1, :Klucz2)")});
        dropKeys_.setSql({QStringLiteral("DELETE FROM Slowa_stron WHERE Lp_strony = :Lp")});
        dropNote_.setSql({QStringLiteral("DELETE FROM Strony_zmienione WHERE Lp = :Lp")});
        // A block of inserts: the engine runs them without a row to select
        // each from. (": L" is the block's own variable; ":L" would be taken
        // for a parameter of the statement.)
        QStringList params, inserts;
        for (int i = 0; i < kBatch; ++i) {
            params << QStringLiteral("L%1 INTEGER = :L%1, P%1 BIGINT = :P%1, K%1 BIGINT = :K%1").arg(i);
            inserts << QStringLiteral(
                           "INSERT INTO Slowa_stron (Lp_strony, Klucz1, Klucz2) VALUES (: L%1, : P%1, : K%1);")
                           .arg(i);
        }
        QStringList lines{QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) +
                          QStringLiteral(") AS BEGIN")};
        lines << inserts << QStringLiteral("END");
        batch_.setSql(lines);
    }
    // A row to write: its party as the index holds it, and two of its keys.
    struct Row {
        qint64 party;
        std::optional<qint64> first, second;
    };
    // The rows of a party's keys, added to `rows`: its keys of both kinds,
    // two a row.
    static void rowsOf(const store::PartyTable &table, qint64 partyLp, const PartyEntry &party, std::vector<Row> &rows)
    {
        const PartyKeySet keys = indexKeys(party);
        const qint64 row = store::IndexedParty(table, partyLp);
        const size_t n = keys.prefix.size() + keys.other.size();
        for (size_t i = 0; i < n; i += 2)
            rows.push_back({row, keyAt(table, keys, i), keyAt(table, keys, i + 1)});
    }
    // Written at the latest by flush.
    void addKeys(const store::PartyTable &table, qint64 partyLp, const PartyEntry &party)
    {
        rowsOf(table, partyLp, party, pending_);
        writeFullBatches();
    }
    void addRows(const std::vector<Row> &rows)
    {
        pending_.insert(pending_.end(), rows.begin(), rows.end());
        writeFullBatches();
    }
    void dropKeys(const store::PartyTable &table, qint64 partyLp)
    {
        dropKeys_.setParamAt(0, store::IndexedParty(table, partyLp));
        dropKeys_.execute();
    }
    void dropNote(qint64 note)
    {
        dropNote_.setParamAt(0, note);
        dropNote_.execute();
    }
    // Writes the keys not yet written.
    void flush()
    {
        for (const Row &row : pending_) {
            insert_.setParamAt(0, row.party);
            insert_.setParamAt(1, row.first);
            insert_.setParamAt(2, row.second);
            insert_.execute();
        }
        pending_.clear();
    }

private:
    static constexpr int kBatch = 128;
    // The i-th of a party's keys, its prefix keys first, folded for its side.
    static std::optional<qint64> keyAt(const store::PartyTable &table, const PartyKeySet &keys, size_t i)
    {
        if (i < keys.prefix.size())
            return SideKey(table.side, keys.prefix[i]);
        i -= keys.prefix.size();
        if (i < keys.other.size())
            return SideKey(table.side, keys.other[i]);
        return std::nullopt;
    }
    // Writes the pending rows a whole batch at a time; fewer than a batch
    // stay pending.
    void writeFullBatches()
    {
        size_t from = 0;
        for (; pending_.size() - from >= size_t(kBatch); from += size_t(kBatch)) {
            for (int i = 0; i < kBatch; ++i) {
                const Row &row = pending_[from + size_t(i)];
                batch_.setParamAt(3 * i, row.party);
                batch_.setParamAt(3 * i + 1, row.first);
                batch_.setParamAt(3 * i + 2, row.second);
            }
            batch_.execute();
        }
        pending_.erase(pending_.begin(), pending_.begin() + qsizetype(from));
    }
    sql::Query insert_, batch_, dropKeys_, dropNote_;
    std::vector<Row> pending_;
};

// The rows of keys on their way from the connections that read the parties
// to the one that writes them, a chunk at a time. Bounded: a reader ahead
// of the writer waits. Either side's failure ends it for both.
class RowQueue {
public:
    explicit RowQueue(int readers) : readers_(readers) { }
    // False when the queue has failed: the reader stops.
    bool push(std::vector<KeyWriter::Row> rows)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failed_ || chunks_.size() < kChunks; });
        if (failed_)
            return false;
        chunks_.push_back(std::move(rows));
        changed_.notify_all();
        return true;
    }
    void readerDone()
    {
        const std::lock_guard lock(mutex_);
        --readers_;
        changed_.notify_all();
    }
    void fail()
    {
        const std::lock_guard lock(mutex_);
        failed_ = true;
        changed_.notify_all();
    }
    // The next chunk; false when every reader is done and every chunk
    // taken, or when the queue has failed.
    bool pop(std::vector<KeyWriter::Row> &rows)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failed_ || !chunks_.empty() || readers_ == 0; });
        if (failed_ || chunks_.empty())
            return false;
        rows = std::move(chunks_.front());
        chunks_.pop_front();
        changed_.notify_all();
        return true;
    }

private:
    static constexpr size_t kChunks = 8;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<KeyWriter::Row>> chunks_;
    int readers_;
    bool failed_ = false;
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
    std::vector<std::tuple<qint64, qint64, PartyEntry, bool>> notes; // note, party, its names, whether it is there
    std::set<std::pair<int, qint64>> parties;
    int taken = 0;
    for (const store::PartyTable &table : store::kPartyTables) {
        q.setSql({QStringLiteral("SELECT M.Lp, M.Lp_strony, P.Lp, P.Nazwa, P.Nazwisko, P.Imie FROM Strony_zmienione M"),
                  QStringLiteral("LEFT JOIN %1 P ON P.Lp = M.Lp_strony WHERE M.Strona = %2 ORDER BY M.Lp")
                      .arg(QLatin1String(table.table))
                      .arg(table.side)});
        q.open();
        q.fetchAll();
        notes.clear();
        for (int r = 0; r < q.recordCount(); ++r)
            notes.emplace_back(q.text(r, 0).toLongLong(), q.text(r, 1).toLongLong(),
                               PartyEntry{q.text(r, 3), q.text(r, 4), q.text(r, 5)}, !q.isNull(r, 2));
        q.close();
        q.unprepare();
        for (const auto &[note, party, names, there] : notes) {
            writer.dropNote(note);
            if (!parties.insert({table.side, party}).second)
                continue;
            ++taken;
            writer.dropKeys(table, party);
            if (there)
                writer.addKeys(table, party, names);
        }
    }
    writer.flush();
    t.commit();
    return taken;
}

// Whether the index's table is there with a column this layout has not.
bool earlierLayout(sql::Connection &connection, const QStringList &params)
{
    sql::Transaction t(&connection);
    t.setParams(params);
    t.setUpkeep(true);
    sql::Query q(&connection, &t);
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SLOWA_STRON'"),
              QStringLiteral("AND RDB$FIELD_NAME NOT IN ('LP_STRONY', 'KLUCZ1', 'KLUCZ2')")});
    q.open();
    const bool earlier = q.text(0, 0) != QLatin1String("0");
    q.close();
    t.commit();
    return earlier;
}

// Makes the whole index: its tables, the keys of every party, the
// triggers (committed after the keys), then its indexes; sets `percent` as
// it goes (up to 90 when the parties are read). Returns how many parties
// got their keys.
int makeWholeIndex(sql::Connection &connection, const QStringList &params, std::atomic<int> &percent)
{
    // The tables first: data definition is committed before it is used.
    store::CreateMissingObjects(connection, params, store::PartyWordsTables());
    // From here until the keys are whole no client uses the index.
    store::SetPartyWordsVersion(connection, params, 0);
    // Keys of earlier rules go with their table (deleted a row at a time,
    // their indexes kept up to date, they would take several times as long
    // as the whole making); when another client still holds the table, they
    // are deleted below, unless the table has an earlier layout (the side in
    // a column of its own): then the index waits for a start when nobody
    // holds it, and the error says why.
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
            store::CreateMissingObjects(connection, params, store::PartyWordsTables().first(1));
        }
    } catch (const sql::Error &) {
        if (earlierLayout(connection, params))
            throw;
    }
    // The triggers and the keys of every party together: from the moment
    // the triggers are there, every party has its keys or a note. No other
    // client writes a party meanwhile (it would have neither): the two tables
    // are reserved, and a client that has written one and not ended makes
    // this wait for a later start.
    sql::Transaction t(&connection);
    QStringList reserved = params;
    for (const store::PartyTable &table : store::kPartyTables)
        reserved << QStringLiteral("protected_read ") + QLatin1String(table.table);
    t.setParams(reserved);
    t.setUpkeep(true);
    sql::Query q(&connection, &t);
    for (const store::PartyTable &table : store::kPartyTables) {
        q.setSql(
            {QStringLiteral("SELECT COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1'")
                 .arg(QLatin1String(table.trigger))});
        q.open();
        const QString inactive = q.recordCount() > 0 ? q.text(0, 0) : QString();
        q.close();
        q.unprepare();
        if (inactive.isNull())
            run(q, store::PartyWordsTrigger(table));
        else if (inactive != QLatin1String("0"))
            run(q, QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(QLatin1String(table.trigger)));
    }
    run(q, QStringLiteral("DELETE FROM Slowa_stron"));
    run(q, QStringLiteral("DELETE FROM Strony_zmienione"));
    // The parties are read and their keys made by a connection for each
    // party table, while this connection writes the keys in transactions of
    // its own: the engine stores rows of one table fastest from one
    // connection (two writing at once took longer than one), and meanwhile
    // the other cores read and make keys. The parties cannot change
    // meanwhile (this transaction reserves them); the triggers come with its
    // commit, after the keys': an end before that leaves the version at 0,
    // and the index is made anew.
    std::atomic<qint64> taken{0};
    // How far it has gone: the keys of the parties up to 90 per cent, then
    // the indexes. Each reader counts its table first; the writer does not
    // wait for that.
    std::atomic<qint64> total{0};
    std::atomic<int> counted{0};
    const int tables = int(std::size(store::kPartyTables));
    RowQueue queue(tables);
    auto readTable = [&](const store::PartyTable &table) {
        try {
            sql::Connection own;
            own.openBeside(connection);
            sql::Transaction r(&own);
            r.setParams(params);
            r.setUpkeep(true);
            std::vector<KeyWriter::Row> rows;
            {
                sql::Query parties(&own, &r);
                parties.setSql({QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table.table))});
                parties.open();
                total += parties.text(0, 0).toLongLong();
                ++counted;
                parties.close();
                parties.unprepare();
                parties.setSql(
                    {QStringLiteral("SELECT Lp, Nazwa, Nazwisko, Imie FROM %1").arg(QLatin1String(table.table))});
                parties.open();
                // Read a row at a time: the register may hold millions of parties.
                for (bool row = parties.recordCount() > 0; row; row = parties.fetchInPlace()) {
                    KeyWriter::rowsOf(table, parties.text(0, 0).toLongLong(),
                                      PartyEntry{parties.text(0, 1), parties.text(0, 2), parties.text(0, 3)}, rows);
                    if (rows.size() >= kChunkRows && !queue.push(std::exchange(rows, {})))
                        return; // the writer stopped, and tells why
                    const qint64 n = ++taken;
                    if (n % kProgressParties == 0 && counted == tables) {
                        const qint64 all = std::max<qint64>(1, total);
                        // Never lower than what another reader told.
                        const int p = int(std::min<qint64>(n, all) * 90 / all);
                        int told = percent.load();
                        while (p > told && !percent.compare_exchange_weak(told, p)) {
                        }
                    }
                }
                parties.close();
            }
            queue.push(std::move(rows));
            r.commit();
            own.close();
            queue.readerDone();
        } catch (...) {
            queue.fail();
            throw;
        }
    };
    std::vector<std::future<void>> readers;
    for (const store::PartyTable &table : store::kPartyTables)
        readers.push_back(std::async(std::launch::async, readTable, std::cref(table)));
    try {
        sql::Transaction w(&connection);
        // Nothing of it is undone a statement at a time: what an end
        // leaves is deleted when the index is made anew.
        w.setParams(QStringList(params) << QStringLiteral("no_auto_undo"));
        w.setUpkeep(true);
        w.start();
        {
            KeyWriter writer(connection, w);
            int chunks = 0;
            for (std::vector<KeyWriter::Row> rows; queue.pop(rows);) {
                writer.addRows(rows);
                // Committed a part at a time: the engine writes the pages
                // of each part to the disk while the readers go on, not
                // all of them at the end.
                if (++chunks % kCommitChunks == 0) {
                    w.commit();
                    w.start();
                }
            }
            writer.flush();
        }
        // A reader that failed ends the writing; its error is the one told.
        for (std::future<void> &reader : readers)
            reader.wait();
        for (std::future<void> &reader : readers)
            reader.get();
        w.commit();
    } catch (...) {
        queue.fail();
        for (std::future<void> &reader : readers)
            if (reader.valid())
                reader.wait();
        throw;
    }
    t.commit();
    percent = 90;
    // Ready only now: an end before this makes it anew at the next start.
    store::SetPartyWordsVersion(connection, params, kKeysVersion);
    store::MakePartyWordsIndexes(connection, params);
    return int(taken);
}

} // namespace

namespace {

// FNV-1a over the UTF-16 code units of a text, going on from `h`: the
// hash of texts one after another is the hash of the texts joined.
quint64 hashOn(quint64 h, QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        h = (h ^ (u & 0xFFu)) * 1099511628211ULL;
        h = (h ^ (u >> 8)) * 1099511628211ULL;
    }
    return h;
}
constexpr quint64 kHashStart = 14695981039346656037ULL;
// Cleared in every text's key: the three bits below the highest are all set
// only in a prefix key (kPrefixMarker), on either side.
constexpr quint64 kTextKeyMask = ~(quint64(1) << 62);

// The key of a kind and words joined by blanks ("i kowalski jan"), made
// without that text.
template <typename Words>
qint64 joinedKey(QStringView kind, const Words &words)
{
    quint64 h = hashOn(kHashStart, kind);
    for (QStringView word : words)
        h = hashOn(hashOn(h, u" "), word);
    return static_cast<qint64>(h & kTextKeyMask);
}

} // namespace

qint64 WordKey(QStringView text)
{
    return static_cast<qint64>(hashOn(kHashStart, text) & kTextKeyMask);
}

PartyKeySet KeysOf(const NameParts &w, bool sought)
{
    PartyKeySet keys;
    auto prefix = [&keys](const QString &word) { keys.prefix.push_back(qint64(packPrefix(word, nullptr))); };
    if (w.company.size() > 1)
        keys.other.push_back(joinedKey(u"f", w.company));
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
            keys.other.push_back(joinedKey(u"b", std::array<QStringView, 1>{surname}));
        for (const QString &first : w.first)
            keys.other.push_back(joinedKey(u"i", std::array<QStringView, 2>{surname, first}));
    }
    for (std::vector<qint64> *list : {&keys.prefix, &keys.other}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return keys;
}

namespace {

// Both kinds of keys in one list, sorted, each once.
std::vector<qint64> allKeys(const PartyKeySet &keys)
{
    std::vector<qint64> all = keys.prefix;
    all.insert(all.end(), keys.other.begin(), keys.other.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::vector<qint64> prefixKeysOf(const NameParts &w)
{
    std::vector<qint64> keys;
    for (const QStringList *list : {&w.surname, &w.company})
        for (const QString &word : *list)
            keys.push_back(qint64(packPrefix(word, nullptr)));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

PartyKeySet indexKeys(const PartyEntry &party)
{
    return KeysOf(NamePartsOf(party), false);
}

} // namespace

std::vector<qint64> PartyKeys(const PartyEntry &party)
{
    return allKeys(KeysOf(NamePartsOf(party), false));
}

std::vector<qint64> PartyKeysSought(const PartyEntry &party)
{
    return allKeys(KeysOf(NamePartsOf(party), true));
}

std::vector<qint64> NamePrefixKeys(const PartyEntry &party)
{
    return prefixKeysOf(NamePartsOf(party));
}

KeyRange PrefixKeyRange(QStringView word)
{
    int letters = 0;
    const quint64 from = packPrefix(word, &letters);
    const int rest = 6 * (kPrefixLetters - letters); // at most 60 bits
    const quint64 to = from | ((quint64(1) << rest) - 1);
    return {qint64(from), qint64(to)};
}

qint64 SideKey(int side, qint64 key)
{
    constexpr quint64 kSideBit = quint64(1) << 63;
    const quint64 k = quint64(key) & ~kSideBit;
    return qint64(side == 2 ? k | kSideBit : k);
}

KeyRange SideKeyRange(int side, KeyRange range)
{
    return {SideKey(side, range.from), SideKey(side, range.to)};
}

bool PartyWordsReady(sql::Connection &connection, sql::Transaction &transaction)
{
    sql::Query q(&connection, &transaction);
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('%1', '%2')")
                  .arg(QLatin1String(store::kPartyTables[0].trigger), QLatin1String(store::kPartyTables[1].trigger)),
              QStringLiteral("AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0")});
    q.open();
    const bool triggers = q.text(0, 0) == QLatin1String("2");
    q.close();
    q.unprepare();
    return triggers && store::StoredPartyWordsVersion(q) == kKeysVersion;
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
        version = store::StoredPartyWordsVersion(q);
        t.commit();
    }
    if (ready) {
        const int taken = takeNotes(connection, params);
        store::CreateMissingObjects(connection, params, store::PartyWordsIndexes());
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
        own.openBeside(connection);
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

} // namespace cases
