/*
 * Manages the server's user accounts. Validation helpers produce refusal texts, and the
 * OfficePeople methods throw them as PeopleRefusal before any statement runs. A change is built as
 * a list of SQL statements that run executes in one transaction, committed only after the last
 * statement. Reads such as List, grants and checkNotSelf use short read-only transactions of their
 * own. OpenAdministration connects in the RDB$ADMIN role and refuses a user who does not actually
 * get it.
 */
#include "Officepeople.h"

#include "store/Officeaccess.h"

namespace store {

namespace {

QString checkedUser(const QString &login)
{
    // Throws the login's refusal; otherwise returns the login in the server's form, which every
    // later statement and comparison uses.
    if (const QString refusal = LoginRefusal(login); !refusal.isEmpty())
        throw PeopleRefusal(refusal);
    return ServerUserName(login);
}

void checkName(const QString &name, const QString &what)
{
    // The length is counted in QString characters (UTF-16 units), after the caller has trimmed the
    // name.
    if (name.size() > kNameMaxLength)
        throw PeopleRefusal(QStringLiteral("%1 może mieć najwyżej %2 znaki.").arg(what).arg(kNameMaxLength));
}

bool isTrue(const QString &value)
{
    // Accepts "true" in any letter case, or "1"; anything else, including empty text, counts as
    // false.
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
}

} // namespace

QString LoginRefusal(const QString &login)
{
    if (login.isEmpty())
        return QStringLiteral("Należy podać login.");
    if (login.size() > kLoginMaxLength)
        return QStringLiteral("Login może mieć najwyżej %1 znaki.").arg(kLoginMaxLength);
    if (!IsValidLogin(login))
        return QStringLiteral("Login może zawierać tylko litery bez znaków polskich, cyfry, „_” i „.”.");
    // The comparison uses the server form, so any login that maps to SYSDBA is refused, not only
    // its exact spelling.
    if (ServerUserName(login) == QLatin1String("SYSDBA"))
        return QStringLiteral("Login SYSDBA należy do administratora serwera.");
    return QString();
}

QString NewPasswordRefusal(const QString &password, const QString &repeat)
{
    // Length is checked before the repeat, so a short password is reported even when the repeat
    // also differs.
    if (password.size() < kPasswordMinLength)
        return QStringLiteral("Nowe hasło musi mieć co najmniej %1 znaków.").arg(kPasswordMinLength);
    if (repeat != password)
        return QStringLiteral("Powtórzone hasło różni się od nowego.");
    return QString();
}

QString RoleOfRights(Rights rights)
{
    switch (rights) {
    case Rights::Admin:
        return kRoleAdmin;
    case Rights::Work:
        return kRoleWork;
    case Rights::Read:
        return kRoleRead;
    case Rights::None:
        break;
    }
    // Rights::None maps to empty text, which roleText shows as "brak".
    return QString();
}

QString Person::roleText() const
{
    const QString role = RoleOfRights(rights);
    // Takes what follows the first underscore, lowercased: a role named ABC_DEF shows as "def".
    // With no underscore, indexOf gives -1, so the whole name is used.
    return role.isEmpty() ? QStringLiteral("brak") : role.mid(role.indexOf(QLatin1Char('_')) + 1).toLower();
}

void OpenAdministration(sql::Connection &connection, const QString &databaseName, const QString &user,
                        const QString &password)
{
    connection.setDatabaseName(databaseName);
    connection.setParams({QStringLiteral("user_name=") + ServerUserName(user), QStringLiteral("password=") + password,
                          QStringLiteral("lc_ctype=WIN1250"), QStringLiteral("sql_role_name=RDB$ADMIN")});
    connection.open();
    // The engine makes a connection in a role the user does not hold in no
    // role at all: then the server would refuse each change.
    QString role;
    {
        sql::Transaction t(&connection);
        sql::Query q(&connection, &t);
        // Checks the role the session actually got, because asking for a role is not enough.
        q.setSql({QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE")});
        q.open();
        role = q.text(0, 0);
        q.close();
        t.commit();
    }
    if (role != QLatin1String("RDB$ADMIN")) {
        // The connection is closed before the refusal, so the caller never keeps an open
        // connection without the role.
        connection.close();
        throw PeopleRefusal(QStringLiteral("Użytkownik %1 nie ma w tej bazie roli RDB$ADMIN, której serwer wymaga do "
                                           "zarządzania użytkownikami.")
                                .arg(user.trimmed().toLower()));
    }
    // The password goes with the connection made.
    connection.setParams({QStringLiteral("user_name=") + ServerUserName(user), QStringLiteral("lc_ctype=WIN1250"),
                          QStringLiteral("sql_role_name=RDB$ADMIN")});
}

std::vector<Person> OfficePeople::List()
{
    sql::Transaction t(&connection_);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection_, &t);
    // Each person starts with Rights::None; the second query below fills in their roles.
    q.setSql({QStringLiteral("SELECT TRIM(SEC$USER_NAME), SEC$FIRST_NAME, SEC$LAST_NAME, SEC$ACTIVE FROM SEC$USERS"),
              QStringLiteral("WHERE SEC$USER_NAME <> 'SYSDBA' ORDER BY 1")});
    q.open();
    q.fetchAll();
    std::vector<Person> people;
    for (int row = 0; row < q.recordCount(); ++row)
        people.push_back({q.text(row, 0), q.text(row, 1), q.text(row, 2), Rights::None, isTrue(q.text(row, 3))});
    q.close();
    q.setSql({QStringLiteral("SELECT TRIM(RDB$USER), TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES"),
              QStringLiteral("WHERE RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8")});
    q.open();
    q.fetchAll();
    // Every role grant is matched against every person. std::max keeps the greatest Rights value,
    // so a person holding several roles shows the highest ranking one.
    for (int row = 0; row < q.recordCount(); ++row)
        for (Person &p : people)
            if (p.login == q.text(row, 0))
                p.rights = std::max(p.rights, RightsOfRole(q.text(row, 1)));
    q.close();
    t.commit();
    return people;
}

QStringList OfficePeople::AddStatements(const NewPerson &person)
{
    // Checks run in order (login, first name, last name, password, role), and the first failure is
    // thrown.
    const QString user = QuotedName(checkedUser(person.login));
    checkName(person.firstName.trimmed(), QStringLiteral("Imię"));
    checkName(person.lastName.trimmed(), QStringLiteral("Nazwisko"));
    if (const QString refusal = NewPasswordRefusal(person.password, person.repeat); !refusal.isEmpty())
        throw PeopleRefusal(QString(refusal).replace(QStringLiteral("Nowe hasło"), QStringLiteral("Hasło")));
    if (person.rights == Rights::None)
        throw PeopleRefusal(QStringLiteral("Należy wybrać rolę."));
    QString create = QStringLiteral("CREATE USER ") + user + QStringLiteral(" PASSWORD ") + SqlLiteral(person.password);
    if (!person.firstName.trimmed().isEmpty())
        create += QStringLiteral(" FIRSTNAME ") + SqlLiteral(person.firstName.trimmed());
    if (!person.lastName.trimmed().isEmpty())
        create += QStringLiteral(" LASTNAME ") + SqlLiteral(person.lastName.trimmed());
    // An administrator gets three grants: the server's admin role in CREATE USER, the program's
    // admin role, and RDB$ADMIN.
    if (person.rights == Rights::Admin)
        create += QStringLiteral(" GRANT ADMIN ROLE");
    QStringList statements{create, QStringLiteral("GRANT ") + RoleOfRights(person.rights) + QStringLiteral(" TO USER ") + user};
    if (person.rights == Rights::Admin)
        statements << QStringLiteral("GRANT RDB$ADMIN TO USER ") + user;
    return statements;
}

void OfficePeople::Add(const NewPerson &person)
{
    const QStringList statements = AddStatements(person);
    const QString serverName = ServerUserName(person.login);
    // Looks for the user in List before any statement runs, comparing server forms, so a duplicate
    // is refused without touching the server.
    for (const Person &p : List())
        if (p.login == serverName)
            throw PeopleRefusal(QStringLiteral("Użytkownik %1 już istnieje.").arg(person.login.toLower()));
    run(statements);
}

std::vector<std::pair<QString, QString>> OfficePeople::grants(const QString &serverName)
{
    sql::Transaction t(&connection_);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection_, &t);
    q.setSql({QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$GRANTOR) FROM RDB$USER_PRIVILEGES"),
              QStringLiteral("WHERE RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8 AND RDB$USER = :Who")});
    q.setParam(QStringLiteral("Who"), serverName);
    q.open();
    q.fetchAll();
    std::vector<std::pair<QString, QString>> result;
    for (int row = 0; row < q.recordCount(); ++row)
        result.emplace_back(q.text(row, 0), q.text(row, 1));
    q.close();
    t.commit();
    return result;
}

void OfficePeople::SetRights(const QString &login, Rights rights)
{
    const QString serverName = checkedUser(login);
    if (rights == Rights::None)
        throw PeopleRefusal(QStringLiteral("Należy wybrać rolę."));
    // Only a demotion is checked against the current user; granting Admin to oneself is allowed.
    if (rights != Rights::Admin)
        checkNotSelf(serverName, QStringLiteral("Nie można odebrać sobie roli administratora."));
    const QString user = QuotedName(serverName);
    QStringList statements;
    // A role granted by anybody is taken back in the name of who granted it.
    bool wasAdmin = false;
    // Revokes every program role other than the target, plus RDB$ADMIN when leaving Admin, each in
    // the name of its grantor. A Work user made Admin gets: revoke Work, grant Admin, ALTER USER
    // GRANT ADMIN ROLE, and GRANT RDB$ADMIN when it was not already held. The target role itself
    // is granted again rather than revoked.
    for (const auto &[role, grantor] : grants(serverName)) {
        const bool engineAdmin = role == QLatin1String("RDB$ADMIN");
        wasAdmin = wasAdmin || engineAdmin;
        if ((RightsOfRole(role) != Rights::None && role != RoleOfRights(rights)) || (engineAdmin && rights != Rights::Admin))
            statements << QStringLiteral("REVOKE ") + QuotedName(role) + QStringLiteral(" FROM USER ") + user
                              + QStringLiteral(" GRANTED BY ") + QuotedName(grantor);
    }
    statements << QStringLiteral("GRANT ") + RoleOfRights(rights) + QStringLiteral(" TO USER ") + user;
    if (rights == Rights::Admin) {
        statements << QStringLiteral("ALTER USER ") + user + QStringLiteral(" GRANT ADMIN ROLE");
        if (!wasAdmin)
            statements << QStringLiteral("GRANT RDB$ADMIN TO USER ") + user;
    } else {
        statements << QStringLiteral("ALTER USER ") + user + QStringLiteral(" REVOKE ADMIN ROLE");
    }
    run(statements);
}

void OfficePeople::checkNotSelf(const QString &serverName, const QString &refusal)
{
    sql::Transaction t(&connection_);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection_, &t);
    q.setSql({QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE")});
    q.open();
    // Compares CURRENT_USER with the server form of the login, the same form that checkedUser
    // returned.
    const bool self = q.text(0, 0) == serverName;
    q.close();
    t.commit();
    if (self)
        throw PeopleRefusal(refusal);
}

void OfficePeople::SetPassword(const QString &login, const QString &password, const QString &repeat)
{
    const QString user = QuotedName(checkedUser(login));
    if (const QString refusal = NewPasswordRefusal(password, repeat); !refusal.isEmpty())
        throw PeopleRefusal(refusal);
    run({QStringLiteral("ALTER USER ") + user + QStringLiteral(" PASSWORD ") + SqlLiteral(password)});
}

void OfficePeople::SetActive(const QString &login, bool active)
{
    const QString serverName = checkedUser(login);
    if (!active)
        checkNotSelf(serverName, QStringLiteral("Nie można wyłączyć własnego konta."));
    // The status change commits in run's transaction before any attachment is ended.
    run({QStringLiteral("ALTER USER ") + QuotedName(serverName) + (active ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE"))});
    if (active)
        return;
    // An inactive person's connections end too: their next action is refused.
    sql::Transaction t(&connection_);
    sql::Query q(&connection_, &t);
    // Ends every other attachment of that user, but never the one making this change.
    q.setSql({QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$USER = ") + SqlLiteral(serverName)
              + QStringLiteral(" AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")});
    q.execute();
    t.commit();
}

void OfficePeople::run(const QStringList &statements)
{
    sql::Transaction t(&connection_);
    sql::Query q(&connection_, &t);
    // One query is reused for each statement in turn; an exception from any statement leaves
    // before the commit is reached.
    for (const QString &statement : statements) {
        q.setSql({statement});
        q.execute();
    }
    t.commit();
}

} // namespace store
