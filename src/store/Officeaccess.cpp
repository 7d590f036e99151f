/*
 * Tells who is connected to a register and what they may do, and builds the quoted pieces of SQL
 * from which statements naming users and passwords are made. FindAccess reads the engine's tables
 * of owners and grants in a read-only transaction of its own. It ranks the three office roles
 * through RightsOfRole, relying on Rights running from None to Admin. IsValidLogin, QuotedName and
 * SqlLiteral are the checks and quoting put around each login, name and password before it enters
 * a statement.
 */
#include "Officeaccess.h"

#include "store/Databasechoice.h"

namespace store {

const QStringList &OfficeRoles()
{
    static const QStringList roles = {kRoleAdmin, kRoleWork, kRoleRead};
    return roles;
}

Rights RightsOfRole(const QString &role)
{
    // Case is ignored, so "wokandor_praca" gives Rights::Work; any other name, an empty one
    // included, gives Rights::None.
    if (role.compare(kRoleAdmin, Qt::CaseInsensitive) == 0)
        return Rights::Admin;
    if (role.compare(kRoleWork, Qt::CaseInsensitive) == 0)
        return Rights::Work;
    if (role.compare(kRoleRead, Qt::CaseInsensitive) == 0)
        return Rights::Read;
    return Rights::None;
}

QString Access::text() const
{
    QString what;
    // The part after the role's first underscore, lower-cased: "WOKANDOR_PRACA" shows as "praca";
    // a role without an underscore shows whole, as indexOf gives -1 and mid(0) keeps all of it.
    if (owner)
        what = QStringLiteral("właściciel");
    else if (!role.isEmpty())
        what = role.mid(role.indexOf(QLatin1Char('_')) + 1).toLower();
    else
        what = QStringLiteral("brak uprawnień");
    return user.toLower() + QStringLiteral(" \u00B7 ") + what;
}

Access FindAccess(sql::Connection &connection)
{
    Access access;
    sql::Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection, &t);
    q.setSql({QStringLiteral("SELECT TRIM(CURRENT_USER), TRIM(r.RDB$OWNER_NAME) FROM RDB$DATABASE d"),
              QStringLiteral("LEFT JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = 'RDB$DATABASE'")});
    q.open();
    q.fetchAll();
    access.user = q.text(0, 0);
    const QString owner = q.text(0, 1);
    q.close();
    // The engine's administrator or the owner of the RDB$DATABASE relation gets Admin with an
    // empty role, and the query of grants is skipped.
    if (access.user.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0 ||
        access.user.compare(owner, Qt::CaseInsensitive) == 0) {
        access.owner = true;
        access.rights = Rights::Admin;
        t.commit();
        return access;
    }
    // The roles granted to the user (the grant of a role is privilege "M").
    q.setSql({QStringLiteral("SELECT TRIM(p.RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES p"),
              QStringLiteral("JOIN RDB$ROLES r ON r.RDB$ROLE_NAME = p.RDB$RELATION_NAME"),
              QStringLiteral("WHERE p.RDB$USER = CURRENT_USER AND p.RDB$PRIVILEGE = 'M' AND p.RDB$USER_TYPE = 8")});
    q.open();
    q.fetchAll();
    for (int row = 0; row < q.recordCount(); ++row) {
        const QString role = q.text(row, 0);
        const Rights rights = RightsOfRole(role);
        // Strictly greater, with Rights ordered None, Read, Work, Admin: a person granted both the
        // work and the read role ends with Work and that role's name. Roles outside the three map
        // to None and never win.
        if (rights > access.rights) {
            access.rights = rights;
            access.role = role.toUpper();
        }
    }
    q.close();
    t.commit();
    return access;
}

bool IsValidLogin(const QString &login)
{
    if (login.isEmpty() || login.size() > 31)
        return false;
    for (const QChar c : login) {
        const char16_t u = c.unicode();
        const bool allowed =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'.';
        if (!allowed)
            return false;
    }
    return true;
}

QString QuotedName(const QString &serverName)
{
    return QLatin1Char('"') + QString(serverName).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString UserIdentifier(const QString &login)
{
    return QuotedName(ServerUserName(login));
}

QString SqlLiteral(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

void ChangeOwnPassword(const QString &databaseName, const QString &user, const QString &oldPassword,
                       const QString &newPassword)
{
    sql::Connection c;
    c.setDatabaseName(databaseName);
    // The old password is the login itself: a wrong one fails in open, before any statement.
    c.setParams({QStringLiteral("user_name=") + ServerUserName(user), QStringLiteral("password=") + oldPassword,
                 QStringLiteral("lc_ctype=WIN1250")});
    c.open();
    {
        sql::Transaction t(&c);
        sql::Query q(&c, &t);
        q.setSql({QStringLiteral("ALTER CURRENT USER SET PASSWORD ") + SqlLiteral(newPassword)});
        q.execute();
        t.commit();
    }
    c.close();
}

} // namespace store
