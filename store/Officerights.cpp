/*
 * Reads the register's roles, user tables, sequences and procedures from the system tables and
 * turns them into the grants that give the three office roles their rights. HasOfficeRoles only
 * checks that every role of OfficeRoles exists. OfficeRightsStatements builds the list: missing
 * roles are created first, then table, sequence, procedure and structure rights follow.
 * GrantOfficeRights runs that list in one transaction, committing after each CREATE ROLE. It goes
 * on past refused statements and throws the first refusal after its final commit.
 */
#include "Officerights.h"

#include "store/Officeaccess.h"

#include <optional>

namespace store {

namespace {

QString quotedName(const QString &name)
{
    // Doubles each inner double quote and wraps the whole in double quotes, so A"B becomes "A""B".
    // A name from the system tables then keeps its exact spelling and case in a statement.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The name columns of the system tables are padded with blanks, so each value is trimmed before it
// is compared or quoted. The query is closed at the end, so the same query can be handed the next
// select.
QStringList names(sql::Query &q, const QString &select)
{
    q.setSql({select});
    q.open();
    q.fetchAll();
    QStringList result;
    for (int row = 0; row < q.recordCount(); ++row)
        result << q.text(row, 0).trimmed();
    q.close();
    return result;
}

} // namespace

bool HasOfficeRoles(sql::Connection &connection)
{
    sql::Transaction t(&connection);
    // Read committed and read only: both functions only read the system tables.
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection, &t);
    const QStringList roles = names(q, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES"));
    t.commit();
    // Returns false at the first role of OfficeRoles that is not among the existing ones.
    for (const QString &role : OfficeRoles())
        if (!roles.contains(role))
            return false;
    return true;
}

QStringList OfficeRightsStatements(sql::Connection &connection)
{
    sql::Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection, &t);
    const QStringList roles = names(q, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES"));
    const QStringList tables = names(q, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    const QStringList generators = names(q, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    const QStringList procedures = names(q, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    t.commit();

    QStringList statements;
    for (const QString &role : OfficeRoles())
        if (!roles.contains(role))
            statements << QStringLiteral("CREATE ROLE ") + role;
    // Example: a table SPRAWY gets GRANT SELECT ON "SPRAWY" TO read, work, admin. It also gets
    // GRANT INSERT, UPDATE, DELETE ON "SPRAWY" TO work, admin.
    const QString writers = kRoleWork + QStringLiteral(", ") + kRoleAdmin;
    const QString everyone = kRoleRead + QStringLiteral(", ") + writers;
    for (const QString &table : tables) {
        const QString name = quotedName(table);
        statements << QStringLiteral("GRANT SELECT ON ") + name + QStringLiteral(" TO ") + everyone;
        // HISTORIA_ZMIAN only gets SELECT, so no office role can insert, change or delete its rows
        // directly.
        if (table.compare(QStringLiteral("HISTORIA_ZMIAN"), Qt::CaseInsensitive) != 0)
            statements << QStringLiteral("GRANT INSERT, UPDATE, DELETE ON ") + name + QStringLiteral(" TO ") + writers;
    }
    for (const QString &generator : generators)
        statements << QStringLiteral("GRANT USAGE ON SEQUENCE ") + quotedName(generator) + QStringLiteral(" TO ") + writers;
    for (const QString &procedure : procedures)
        statements << QStringLiteral("GRANT EXECUTE ON PROCEDURE ") + quotedName(procedure) + QStringLiteral(" TO ")
                          + everyone;
    // Only the administrator role gets the right to create and alter tables and sequences.
    for (const char *ddl : {"CREATE TABLE", "ALTER ANY TABLE", "CREATE SEQUENCE", "ALTER ANY SEQUENCE"})
        statements << QStringLiteral("GRANT ") + QLatin1String(ddl) + QStringLiteral(" TO ") + kRoleAdmin;
    return statements;
}

void GrantOfficeRights(sql::Connection &connection)
{
    const QStringList statements = OfficeRightsStatements(connection);
    sql::Transaction t(&connection);
    sql::Query q(&connection, &t);
    // Each grant that can be given is given: an administrator who is not
    // the owner grants what they made (the tables added at start) and is
    // refused the rest, which the owner granted; a refused statement
    // changes nothing and the others go on.
    std::optional<sql::Error> first;
    for (const QString &statement : statements) {
        q.setSql({statement});
        try {
            q.execute();
        } catch (const sql::Error &e) {
            if (!first)
                first = e;
            continue;
        }
        // A role must exist, committed, before it is granted anything.
        if (statement.startsWith(QLatin1String("CREATE ROLE")))
            t.commit();
    }
    t.commit();
    if (first)
        throw *first;
}

} // namespace store
