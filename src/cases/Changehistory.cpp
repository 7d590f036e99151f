/*
 * Keeps a database-side record of changes to the case tables and reads it back for display.
 * kTables lists each recorded table with its row key, its case key, the area shown to users and
 * its fields. From it are built one after-trigger per table, the grants those triggers need, and
 * the record table with its generator, exception, indexes and guard trigger. PrepareChangeHistory
 * hands all of these to store::CreateMissingObjects, and ChangeHistoryGap reports a missing record
 * table or triggers that are absent or inactive. ChangeHistory reads the record through its own
 * read-only transaction; each load first calls begin(), which restarts that transaction and sets
 * table_ and gap_.
 */
#include "Changehistory.h"

#include "store/Datamodule.h"
#include "store/Searchindexes.h"

#include <QByteArray>

#include <deque>

namespace cases {

namespace {

// The tables, their triggers and the values of a row: one place.
const char *const kHistoryTable = "HISTORIA_ZMIAN";

// Each entry gives the table, the key of its row, the column holding the case's Lp, the area
// caption and the fields; a field flagged true is a blob. For Sprawy both keys are Lp, and for
// Szczegoly both are Lp_Sprawy, because that table's row is keyed by its case.
const std::vector<RecordedTable> kTables = {
    {"Sprawy",
     "Lp",
     "Lp",
     "Sprawa",
     {{"ZO"},
      {"ZOLp"},
      {"Rejon"},
      {"Powod"},
      {"Pozwany"},
      {"Adres"},
      {"Miejscowosc"},
      {"Rodzaj_sprawy"},
      {"Wartosc_sprawy"},
      {"Sygnatura1"},
      {"Sygnatura2"},
      {"Sygnatura3"},
      {"PowodFirma"},
      {"PozwanyFirma"},
      {"Data_komornika"}}},
    {"Powods", "Lp", "Lp_Sprawy", "Powodowie", {{"Nazwa"}, {"Nazwisko"}, {"Imie"}}},
    {"Pozwani", "Lp", "Lp_Sprawy", "Pozwani", {{"Nazwa"}, {"Nazwisko"}, {"Imie"}}},
    {"Terminy", "Lp", "Lp_Sprawy", "Terminy rozpraw", {{"Data"}, {"Notka"}}},
    {"Historia_akt", "Lp", "Lp_Sprawy", "Historia akt", {{"Data"}, {"Notka"}}},
    {"Koszty", "Lp", "Lp_Sprawy", "Koszty", {{"Kwota"}, {"Data"}, {"Notka"}}},
    {"Wynagrodzenie", "Lp", "Lp_Sprawy", "Wynagrodzenie", {{"Kwota"}, {"Data"}, {"Notka"}}},
    {"Szczegoly", "Lp_Sprawy", "Lp_Sprawy", "Szczegóły", {{"Orzeczenia", true}, {"Notatki", true}}},
};

// Unquoted names are held upper-case in the engine's system tables. Names compared with them use
// this form, and so does the Tabela value the triggers write, which listColumns maps back to an
// area.
QString upper(const char *name)
{
    return QString::fromLatin1(name).toUpper();
}

QString triggerName(const RecordedTable &t)
{
    // For example, Sprawy gives TR_SPRAWY_HISTORIA. ChangeHistoryGap looks for active triggers by
    // this same name.
    return QStringLiteral("TR_%1_HISTORIA").arg(upper(t.table));
}

// A value as the record keeps it: a blob as its length and digest.
QString valueOf(const char *row, const RecordedField &f)
{
    const QString v = QStringLiteral("%1.%2").arg(QLatin1String(row), QLatin1String(f.name));
    if (!f.blob)
        return v;
    // Przed and Po are VARCHAR(255), so a blob is recorded as its octet length and hash rather
    // than its content; a NULL blob stays NULL.
    return QStringLiteral("IIF(%1 IS NULL, NULL, 'długość ' || OCTET_LENGTH(%1) || ', skrót ' || HASH(%1))").arg(v);
}

// Builds the whole trigger as one statement: for each field, a block that writes one history row
// when the value changed and counts it in n. On insert every OLD field is NULL, and on delete
// every NEW field is, so each non-empty field is recorded once with only its after or before
// value. COALESCE(NEW.key, OLD.key) yields the row and case keys for all three kinds of change.
QString triggerStatement(const RecordedTable &t)
{
    // The statement reaches the engine through the data access layer, which
    // takes ":name" for a parameter: the trigger reads no variable by it,
    // and each row's values are written out in full.
    const QString common =
        QStringLiteral(
            "CURRENT_TIMESTAMP, CURRENT_USER, RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'),"
            " RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'), '%1', COALESCE(NEW.%2, OLD.%2), COALESCE(NEW.%3, OLD.%3),"
            " TRIM(CASE WHEN INSERTING THEN 'dodanie' WHEN UPDATING THEN 'zmiana' ELSE 'usunięcie' END)")
            .arg(upper(t.table), QLatin1String(t.rowKey), QLatin1String(t.caseKey));
    // Each call writes one history row: the common values, then the field name (or NULL), the
    // value before and the value after.
    auto insert = [&](const QString &field, const QString &before, const QString &after) {
        return QStringLiteral(
                   "    INSERT INTO Historia_zmian (Lp, Kiedy, Kto, Adres, Host, Tabela, Lp_wiersza, Lp_Sprawy,"
                   " Rodzaj, Pole, Przed, Po)\n"
                   "    VALUES (NEXT VALUE FOR G_Historia_zmian, %1, %2, %3, %4);\n")
            .arg(common, field, before, after);
    };
    QString s = QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS\n"
                               "  DECLARE n INTEGER = 0;\n"
                               "BEGIN\n")
                    .arg(triggerName(t), QLatin1String(t.table));
    for (const RecordedField &f : t.fields) {
        // An empty text is no value: a field that goes from NULL to "" has
        // not changed for anybody reading the case.
        const QString changed = f.blob ? QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1")
                                       : QStringLiteral("NULLIF(CAST(NEW.%1 AS VARCHAR(255)), '')"
                                                        " IS DISTINCT FROM NULLIF(CAST(OLD.%1 AS VARCHAR(255)), '')");
        // IS DISTINCT FROM treats NULL as a value, so a change from NULL to "x" counts, where a
        // plain comparison would yield unknown and write nothing.
        s += QStringLiteral("  IF (%1) THEN\n  BEGIN\n").arg(changed.arg(QLatin1String(f.name)));
        s += insert(QStringLiteral("'%1'").arg(QLatin1String(f.name)), valueOf("OLD", f), valueOf("NEW", f));
        // n counts the rows this firing wrote, which the closing block reads.
        s += QStringLiteral("    n = n + 1;\n  END\n");
    }
    // A row added or deleted without any field still leaves its mark.
    s += QStringLiteral("  IF (n = 0 AND NOT UPDATING) THEN\n");
    // Reached only when no field block fired. An update that changed nothing recorded writes no
    // row at all.
    s += insert(QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"));
    s += QStringLiteral("END");
    return s;
}

// The parts of the record, in the order they are made: what a trigger uses
// is there before the trigger.
struct Part {
    // systemTable and nameColumn name the catalogue table and the column, or expression, in which
    // `name` identifies the object; create is the statement that makes it.
    QByteArray systemTable, nameColumn, name;
    QString create;
};

std::vector<Part> parts()
{
    // A grant has no name of its own, so it is identified by grantee/object/privilege, built the
    // same way as the nameColumn expression; for example, TR_SPRAWY_HISTORIA/HISTORIA_ZMIAN/I for
    // the insert grant.
    auto grant = [](const QString &what, const QString &object, const QString &privilege, const QString &trigger) {
        return Part{"RDB$USER_PRIVILEGES",
                    "TRIM(RDB$USER) || '/' || TRIM(RDB$RELATION_NAME) || '/' || TRIM(RDB$PRIVILEGE)",
                    QStringLiteral("%1/%2/%3").arg(trigger, object, privilege).toLatin1(),
                    QStringLiteral("GRANT %1 TO TRIGGER %2").arg(what, trigger)};
    };
    // The guard trigger refuses any update or delete of the record by anyone but the record
    // table's owner by raising E_Historia_zmian. It therefore comes after the exception, and its
    // usage grant comes after both.
    std::vector<Part> p = {
        {"RDB$RELATIONS", "RDB$RELATION_NAME", kHistoryTable,
         QStringLiteral("CREATE TABLE Historia_zmian (\n"
                        "  Lp BIGINT NOT NULL,\n"
                        "  Kiedy TIMESTAMP NOT NULL,\n"
                        "  Kto VARCHAR(63) NOT NULL,\n"
                        "  Adres VARCHAR(255),\n"
                        "  Host VARCHAR(255),\n"
                        "  Tabela VARCHAR(31) NOT NULL,\n"
                        "  Lp_wiersza INTEGER,\n"
                        "  Lp_Sprawy INTEGER,\n"
                        "  Rodzaj VARCHAR(10) NOT NULL,\n"
                        "  Pole VARCHAR(31),\n"
                        "  Przed VARCHAR(255),\n"
                        "  Po VARCHAR(255),\n"
                        "  CONSTRAINT PK_Historia_zmian PRIMARY KEY (Lp))")},
        {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_HISTORIA_ZMIAN",
         QStringLiteral("CREATE GENERATOR G_Historia_zmian")},
        {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "E_HISTORIA_ZMIAN",
         QStringLiteral(
             "CREATE EXCEPTION E_Historia_zmian 'Historię zmian może zmieniać lub usuwać tylko właściciel bazy.'")},
        // A case's record, newest first; the register's by days.
        {"RDB$INDICES", "RDB$INDEX_NAME", "IX_HISTORIA_ZMIAN_SPRAWA",
         QStringLiteral("CREATE INDEX IX_Historia_zmian_sprawa ON Historia_zmian (Lp_Sprawy, Kiedy)")},
        {"RDB$INDICES", "RDB$INDEX_NAME", "IX_HISTORIA_ZMIAN_KIEDY",
         QStringLiteral("CREATE INDEX IX_Historia_zmian_kiedy ON Historia_zmian (Kiedy)")},
        {"RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TR_HISTORIA_ZMIAN_STRAZ",
         QStringLiteral(
             "CREATE TRIGGER TR_Historia_zmian_straz FOR Historia_zmian ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS\n"
             "BEGIN\n"
             "  IF (CURRENT_USER IS DISTINCT FROM (SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS\n"
             "                                     WHERE RDB$RELATION_NAME = 'HISTORIA_ZMIAN')) THEN\n"
             "    EXCEPTION E_Historia_zmian;\n"
             "END")},
        grant(QStringLiteral("USAGE ON EXCEPTION E_Historia_zmian"), QStringLiteral("E_HISTORIA_ZMIAN"),
              QStringLiteral("G"), QStringLiteral("TR_HISTORIA_ZMIAN_STRAZ")),
    };
    // For each recorded table: its trigger, then the right to insert into the record and the right
    // to use the generator, both granted to that trigger, whose statements need them.
    for (const RecordedTable &t : kTables) {
        p.push_back({"RDB$TRIGGERS", "RDB$TRIGGER_NAME", triggerName(t).toLatin1(), triggerStatement(t)});
        p.push_back(grant(QStringLiteral("INSERT ON Historia_zmian"), QLatin1String(kHistoryTable), QStringLiteral("I"),
                          triggerName(t)));
        p.push_back(grant(QStringLiteral("USAGE ON SEQUENCE G_Historia_zmian"), QStringLiteral("G_HISTORIA_ZMIAN"),
                          QStringLiteral("G"), triggerName(t)));
    }
    return p;
}

bool hasTable(sql::Connection &connection, sql::Transaction &transaction)
{
    sql::Query q(&connection, &transaction);
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                  .arg(QLatin1String(kHistoryTable))});
    q.open();
    // COUNT(*) yields one row, whose text is "0" when the record table is not in the catalogue.
    return q.text(0, 0) != QLatin1String("0");
}

// Returned by ChangeHistoryGap, in place of the list of inactive areas, while the record table
// does not exist.
const QString kNoRecord = QStringLiteral(
    "Ta baza nie ma jeszcze historii zmian. Powstanie ona przy najbliższym uruchomieniu programu przez osobę, "
    "która może zmieniać budowę bazy (jej właściciela lub administratora); do tego czasu zmiany nie są zapisywane.");

// The columns of the listing, as the window shows them.
QString listColumns()
{
    // Maps the upper-case Tabela values back to area captions; an unknown table shows its stored
    // name. In the columns below, the timestamp is cut to its first 19 characters, dropping
    // fractions of a second. When the LEFT JOIN finds no case row, as for a deleted case, "Lp" and
    // the key are shown instead.
    QString area = QStringLiteral("CASE H.Tabela");
    for (const RecordedTable &t : kTables)
        area += QStringLiteral(" WHEN '%1' THEN '%2'").arg(upper(t.table), QString::fromUtf8(t.area));
    area += QStringLiteral(" ELSE H.Tabela END");
    // From where: the address, the host name in brackets when it says more;
    // a change made where the file lies (no address) "ten komputer".
    return QStringLiteral("SUBSTRING(CAST(H.Kiedy AS VARCHAR(30)) FROM 1 FOR 19) AS Kiedy, H.Kto,"
                          " COALESCE(H.Adres || IIF(H.Host IS NULL OR H.Host = H.Adres, '', ' (' || H.Host || ')'),"
                          " H.Host, 'ten komputer') AS Skad,"
                          " COALESCE(S.ZO, 'Lp ' || H.Lp_Sprawy) AS Sprawa, %1 AS Obszar, H.Rodzaj,"
                          " REPLACE(H.Pole, '_', ' ') AS Pole, H.Przed, H.Po")
        .arg(area);
}

} // namespace

const std::vector<RecordedTable> &RecordedTables()
{
    // The same static list that the triggers, the listing and the gap check are built from.
    return kTables;
}

int PrepareChangeHistory(sql::Connection &connection, const QStringList &transactionParams)
{
    // `all` outlives the call below because `objects` points into its byte arrays. The statement
    // texts go into a deque because appending to a deque, unlike a vector, leaves earlier elements
    // in place, so the pointers taken so far stay valid.
    const std::vector<Part> all = parts();
    std::vector<store::SchemaObject> objects;
    std::deque<QByteArray> statements; // the texts the objects point at
    for (const Part &p : all) {
        statements.push_back(p.create.toUtf8());
        objects.push_back(
            {p.systemTable.constData(), p.nameColumn.constData(), p.name.constData(), statements.back().constData()});
    }
    // The int result of store::CreateMissingObjects is passed back unchanged.
    return store::CreateMissingObjects(connection, transactionParams, objects);
}

QString ChangeHistoryGap(sql::Connection &connection, sql::Transaction &transaction)
{
    // Without the record table the trigger check is skipped, and only the no-record message is
    // given.
    if (!hasTable(connection, transaction))
        return kNoRecord;
    sql::Query q(&connection, &transaction);
    // The underscores are escaped because "_" alone matches any single character in LIKE. A NULL
    // in RDB$TRIGGER_INACTIVE counts as active.
    q.setSql(
        {QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0"
                        " AND TRIM(RDB$TRIGGER_NAME) LIKE 'TR\\_%\\_HISTORIA' ESCAPE '\\'")});
    q.open();
    q.fetchAll();
    QStringList active;
    for (int r = 0; r < q.recordCount(); ++r)
        active << q.text(r, 0);
    QStringList missing;
    // Each recorded table whose trigger is absent or inactive adds its area caption. When all are
    // active the result is empty.
    for (const RecordedTable &t : kTables)
        if (!active.contains(triggerName(t)))
            missing << QString::fromUtf8(t.area);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Zmiany w obszarach: %1 nie są teraz zapisywane w historii. Zapis zostanie uzupełniony przy "
                          "najbliższym uruchomieniu programu przez osobę, która może zmieniać budowę bazy.")
        .arg(missing.join(QStringLiteral(", ")));
}

// Uses the connection held by the shared data module.
ChangeHistory::ChangeHistory() : ChangeHistory(DM->Connection())
{
}

ChangeHistory::ChangeHistory(sql::Connection &connection)
    : connection_(connection), transaction_(std::make_unique<sql::Transaction>(&connection)),
      query_(std::make_unique<sql::Query>(&connection, transaction_.get())),
      source_(std::make_unique<sql::DataSource>(query_.get()))
{
    // A read-only, read-committed transaction that does not wait on locks, so a fresh start of it
    // sees the records committed so far.
    transaction_->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                             QStringLiteral("read")});
}

ChangeHistory::~ChangeHistory()
{
    try {
        if (transaction_->active())
            transaction_->commit();
    } catch (const sql::Error &) {
        // A read-only transaction: nothing is lost.
    }
}

bool ChangeHistory::begin()
{
    // Restarting at every load lets each listing see records committed since the previous one.
    if (transaction_->active())
        transaction_->commit();
    transaction_->start();
    table_ = hasTable(connection_, *transaction_);
    // Both are set on every begin(), before any listing query runs, so the window can read them
    // after a load even when no table exists.
    gap_ = ChangeHistoryGap(connection_, *transaction_);
    if (!table_) {
        // The listing's columns, without rows.
        query_->setSql({QStringLiteral("SELECT CAST(NULL AS VARCHAR(19)) AS Kiedy, CAST(NULL AS VARCHAR(63)) AS Kto,"
                                       " CAST(NULL AS VARCHAR(255)) AS Skad,"
                                       " CAST(NULL AS VARCHAR(20)) AS Sprawa, CAST(NULL AS VARCHAR(31)) AS Obszar,"
                                       " CAST(NULL AS VARCHAR(10)) AS Rodzaj, CAST(NULL AS VARCHAR(31)) AS Pole,"
                                       " CAST(NULL AS VARCHAR(255)) AS Przed, CAST(NULL AS VARCHAR(255)) AS Po"),
                        QStringLiteral("FROM RDB$DATABASE WHERE 1 = 0")});
        query_->open();
    }
    return table_;
}

void ChangeHistory::LoadCase(const QString &caseLp)
{
    if (!begin())
        return;
    // Newest first; H.Lp breaks ties between rows stamped at the same instant, such as several
    // fields changed by one update.
    query_->setSql({QStringLiteral("SELECT ") + listColumns(),
                    QStringLiteral("FROM Historia_zmian H LEFT JOIN Sprawy S ON S.Lp = H.Lp_Sprawy"),
                    QStringLiteral("WHERE H.Lp_Sprawy = :Lp ORDER BY H.Kiedy DESC, H.Lp DESC")});
    query_->setParam(QStringLiteral("Lp"), caseLp);
    query_->open();
    query_->fetchAll();
}

void ChangeHistory::LoadRegister(const QString &person, const QDate &from, const QDate &to)
{
    if (!begin())
        return;
    // An empty person adds an empty part, which leaves every user's changes in.
    query_->setSql({QStringLiteral("SELECT ") + listColumns(),
                    QStringLiteral("FROM Historia_zmian H LEFT JOIN Sprawy S ON S.Lp = H.Lp_Sprawy"),
                    QStringLiteral("WHERE H.Kiedy >= CAST(:Od AS DATE) AND H.Kiedy < CAST(:Do AS DATE)"),
                    person.isEmpty() ? QString() : QStringLiteral("AND H.Kto = :Kto"),
                    QStringLiteral("ORDER BY H.Kiedy DESC, H.Lp DESC")});
    query_->setParam(QStringLiteral("Od"), from.toString(Qt::ISODate));
    // The upper bound is the day after `to`, compared with <, so every time during the last day is
    // included; a range from day D to day D covers that whole day.
    query_->setParam(QStringLiteral("Do"), to.addDays(1).toString(Qt::ISODate));
    if (!person.isEmpty())
        query_->setParam(QStringLiteral("Kto"), person);
    query_->open();
    query_->fetchAll();
}

QStringList ChangeHistory::People()
{
    QStringList people;
    // People can be called without begin(). The table is checked within this transaction first,
    // and if it does not exist the list stays empty.
    transaction_->ensureActive();
    if (!hasTable(connection_, *transaction_))
        return people;
    sql::Query q(&connection_, transaction_.get());
    // Each user who has made a recorded change appears once, in sorted order.
    q.setSql({QStringLiteral("SELECT DISTINCT Kto FROM Historia_zmian ORDER BY Kto")});
    q.open();
    q.fetchAll();
    for (int r = 0; r < q.recordCount(); ++r)
        people << q.text(r, 0);
    return people;
}

} // namespace cases
