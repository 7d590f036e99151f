/*
 * Sets up the register's side of the office's rights: the three roles, what each may do with the
 * register's tables, sequences and procedures, and a trigger that refuses transactions of inactive
 * users. OfficeRightsStatements only reads the catalogue and returns statements; GrantOfficeRights
 * runs them, going on past refused ones and throwing the first refusal after committing the rest.
 * HasOfficeRoles tells whether all three roles exist, and PrepareInactiveLoginCheck makes its
 * exception and trigger only when they are missing.
 */
#include "Officerights.h"

#include "store/Officeaccess.h"

#include <optional>
#include <utility>
#include <vector>

namespace store {

namespace {

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Runs a one-column select on the caller's query and closes it again, so several reads can share
// one query and transaction; each value is trimmed.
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
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection, &t);
    // Compared exactly after trimming; all three must be there, and one missing gives false.
    const QStringList roles = names(q, QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES"));
    t.commit();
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
    // The system flag leaves out the engine's own objects; a null flag counts as a user object
    // through COALESCE.
    const QStringList tables = names(q,
                                     QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    const QStringList generators = names(q,
                                         QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    const QStringList procedures = names(q,
                                         QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES "
                                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    // Whoever holds the engine's administrator role in the register (as an
    // older preparation gave it to the office's administrators), with who
    // granted it.
    q.setSql({QStringLiteral("SELECT TRIM(RDB$USER), TRIM(RDB$GRANTOR) FROM RDB$USER_PRIVILEGES "
                             "WHERE RDB$RELATION_NAME = 'RDB$ADMIN' AND RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8")});
    q.open();
    q.fetchAll();
    std::vector<std::pair<QString, QString>> engineAdmins;
    for (int row = 0; row < q.recordCount(); ++row)
        engineAdmins.emplace_back(q.text(row, 0), q.text(row, 1));
    q.close();
    t.commit();

    QStringList statements;
    // Roles are created before anything is granted to them; then come tables, sequences,
    // procedures, the DDL grants, and the revokes last.
    for (const QString &role : OfficeRoles())
        if (!roles.contains(role))
            statements << QStringLiteral("CREATE ROLE ") + role;
    // The read role gets SELECT on tables and EXECUTE on procedures only; the work and admin roles
    // also write rows and use sequences.
    const QString writers = kRoleWork + QStringLiteral(", ") + kRoleAdmin;
    const QString everyone = kRoleRead + QStringLiteral(", ") + writers;
    for (const QString &table : tables) {
        const QString name = quotedName(table);
        statements << QStringLiteral("GRANT SELECT ON ") + name + QStringLiteral(" TO ") + everyone;
        // HISTORIA_ZMIAN, in any case of letters, is readable by every role but written by none of
        // them.
        if (table.compare(QStringLiteral("HISTORIA_ZMIAN"), Qt::CaseInsensitive) != 0)
            statements << QStringLiteral("GRANT INSERT, UPDATE, DELETE ON ") + name + QStringLiteral(" TO ") + writers;
    }
    for (const QString &generator : generators)
        statements << QStringLiteral("GRANT USAGE ON SEQUENCE ") + quotedName(generator) + QStringLiteral(" TO ") +
                writers;
    for (const QString &procedure : procedures)
        statements << QStringLiteral("GRANT EXECUTE ON PROCEDURE ") + quotedName(procedure) + QStringLiteral(" TO ") +
                everyone;
    // Only the admin role may create tables and sequences.
    for (const char *ddl : {"CREATE TABLE", "CREATE SEQUENCE"})
        statements << QStringLiteral("GRANT ") + QLatin1String(ddl) + QStringLiteral(" TO ") + kRoleAdmin;
    // Altering any table would let an administrator drop or rewrite the
    // triggers that keep the record of changes, and the engine's
    // administrator role makes its holder the owner's equal: neither stays
    // with anybody (taking back what was not granted only warns).
    for (const char *ddl : {"ALTER ANY TABLE", "ALTER ANY SEQUENCE"})
        statements << QStringLiteral("REVOKE ") + QLatin1String(ddl) + QStringLiteral(" FROM ") + kRoleAdmin;
    // Each holder's grant is revoked naming the user who gave it.
    for (const auto &[user, grantor] : engineAdmins)
        statements << QStringLiteral("REVOKE RDB$ADMIN FROM USER ") + quotedName(user) +
                QStringLiteral(" GRANTED BY ") + quotedName(grantor);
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
    // Example: with statements A, B and C where B is refused, A and C still run, and B's error is
    // thrown after the final commit.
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

void PrepareInactiveLoginCheck(sql::Connection &connection)
{
    const QString trigger = QStringLiteral("TR_KONTO_AKTYWNE");
    sql::Transaction t(&connection);
    sql::Query q(&connection, &t);
    // Both are looked up by exact name before anything is made, so a second call makes neither
    // again.
    const bool hasException = !names(q,
                                     QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE "
                                                    "RDB$EXCEPTION_NAME = '") +
                                         sql::kLoginWithdrawn + QLatin1Char('\''))
                                   .isEmpty();
    const bool hasTrigger =
        !names(q,
               QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '") + trigger +
                   QLatin1Char('\''))
             .isEmpty();
    if (!hasException) {
        q.setSql({QStringLiteral("CREATE EXCEPTION ") + sql::kLoginWithdrawn + QStringLiteral(" 'Konto nieaktywne'")});
        q.execute();
        // The exception is committed before the trigger that raises it is created.
        t.commit();
    }
    if (!hasTrigger) {
        // Runs at the start of each transaction, at position 0. For users other than SYSDBA it
        // raises the exception when the security database marks them inactive; any error while
        // reading it counts as active.
        q.setSql(
            {QStringLiteral("CREATE TRIGGER ") + trigger +
                 QStringLiteral(" ACTIVE ON TRANSACTION START POSITION 0 AS\n"),
             QStringLiteral("DECLARE Nieaktywne BOOLEAN = FALSE;\n"), QStringLiteral("BEGIN\n"),
             QStringLiteral("  IF (CURRENT_USER <> 'SYSDBA') THEN\n"), QStringLiteral("  BEGIN\n"),
             QStringLiteral("    Nieaktywne = EXISTS(SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = CURRENT_USER\n"),
             QStringLiteral("                        AND SEC$ACTIVE = FALSE);\n"),
             QStringLiteral("    WHEN ANY DO Nieaktywne = FALSE;\n"), QStringLiteral("  END\n"),
             QStringLiteral("  IF (Nieaktywne) THEN EXCEPTION ") + sql::kLoginWithdrawn + QStringLiteral(";\n"),
             QStringLiteral("END")});
        q.execute();
    }
    // Commits the trigger, or nothing when both were already there.
    t.commit();
}

} // namespace store
