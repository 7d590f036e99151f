/*
 * Manages the people of an office's register across two databases. Users are created and altered
 * in the server's security database through a connection to the register's people's database in
 * the role RDB$ADMIN; their rights are the register's three roles, granted through a connection to
 * the register itself. OpenAdministration opens both connections of an Administration, the
 * register first since the people's database name is derived from it, and OfficePeople holds them
 * by reference. Each change checks its input first, throwing PeopleRefusal before any statement
 * runs, then builds its statements as text with QuotedName and SqlLiteral and has run execute
 * them, one committed transaction per connection.
 */
#include "Officepeople.h"

#include "platform/sql/address.h"
#include "store/Officeaccess.h"

#include <algorithm>

namespace store {

namespace {

QString checkedUser(const QString &login)
{
    // The refusal text is thrown as it is; only a login that passes every check is turned into the
    // server's name for it.
    if (const QString refusal = LoginRefusal(login); !refusal.isEmpty())
        throw PeopleRefusal(refusal);
    return ServerUserName(login);
}

void checkName(const QString &name, const QString &what)
{
    // Only the upper bound is checked: an empty first or last name passes and is then left out of
    // CREATE USER.
    if (name.size() > kNameMaxLength)
        throw PeopleRefusal(QStringLiteral("%1 może mieć najwyżej %2 znaki.").arg(what).arg(kNameMaxLength));
}

bool isTrue(const QString &value)
{
    // The active flag arrives as text: "true" in any case, or "1", counts as active; anything
    // else, empty included, as inactive.
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
}

} // namespace

QString LoginRefusal(const QString &login)
{
    if (login.isEmpty())
        return QStringLiteral("Należy podać login.");
    // Length is checked before IsValidLogin, so a login that is too long gets the message naming
    // the limit rather than the one about allowed characters.
    if (login.size() > kLoginMaxLength)
        return QStringLiteral("Login może mieć najwyżej %1 znaki.").arg(kLoginMaxLength);
    if (!IsValidLogin(login))
        return QStringLiteral("Login może zawierać tylko litery bez znaków polskich, cyfry, „_” i „.”.");
    // Compared on the server's name for the login, not on the login as typed.
    if (ServerUserName(login) == QLatin1String("SYSDBA"))
        return QStringLiteral("Login SYSDBA należy do administratora serwera.");
    return QString();
}

QString NewPasswordRefusal(const QString &password, const QString &repeat)
{
    // Length first, then equality: a seven-character password is refused for its length even when
    // the repetition matches it.
    if (password.size() < kPasswordMinLength)
        return QStringLiteral("Nowe hasło musi mieć co najmniej %1 znaków.").arg(kPasswordMinLength);
    if (repeat != password)
        return QStringLiteral("Powtórzone hasło różni się od nowego.");
    return QString();
}

QString RoleOfRights(Rights rights)
{
    // Inverse of RightsOfRole for the three roles. Rights::None gives an empty string, which
    // roleText shows as "brak" and which the changes refuse before any GRANT is built.
    switch (rights) {
    case Rights::Admin: return kRoleAdmin;
    case Rights::Work: return kRoleWork;
    case Rights::Read: return kRoleRead;
    case Rights::None: break;
    }
    return QString();
}

QString Person::roleText() const
{
    const QString role = RoleOfRights(rights);
    return role.isEmpty() ? QStringLiteral("brak") : role.mid(role.indexOf(QLatin1Char('_')) + 1).toLower();
}

QString PeopleDatabaseName(const QString &registerName)
{
    const sql::DatabaseAddress address = sql::splitDatabaseName(registerName);
    QString path = address.path;
    // Example: in /data/biuro.fdb the last slash is at 5 and the dot at 11, so the path is cut to
    // /data/biuro and becomes /data/biuro-uzytkownicy.fdb. A dot right after the slash, as in
    // /data/.reg (dot 6, slash+1 6), starts the file name and is kept, giving
    // /data/.reg-uzytkownicy.fdb. With no dot, lastIndexOf gives -1 and nothing is cut.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Both kinds of separator are looked for, so a server path written with backslashes is cut the
    // same way.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (dot > slash + 1)
        path.truncate(dot);
    return sql::joinDatabaseName(address.server, path + QStringLiteral("-uzytkownicy.fdb"));
}

QString PeopleDatabaseName(sql::Connection &registerConnection)
{
    sql::Transaction t(&registerConnection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&registerConnection, &t);
    q.setSql({QStringLiteral("SELECT TRIM(MON$DATABASE_NAME) FROM MON$DATABASE")});
    q.open();
    // The engine's own file name of the database, whatever name the connection used; only the
    // server part is taken from the connection's name.
    const QString file = q.text(0, 0);
    q.close();
    t.commit();
    const QString server = sql::splitDatabaseName(registerConnection.databaseName()).server;
    return PeopleDatabaseName(sql::joinDatabaseName(server, file));
}

namespace {

QString currentRole(sql::Connection &connection)
{
    sql::Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&connection, &t);
    q.setSql({QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE")});
    q.open();
    const QString role = q.text(0, 0);
    q.close();
    t.commit();
    return role;
}

} // namespace

QString PreparePeopleDatabase(const QString &registerName, const QStringList &params, const QString &administrator)
{
    const QString user = UserIdentifier(administrator);
    QString peopleName;
    {
        sql::Connection office;
        office.setDatabaseName(registerName);
        office.setParams(params);
        office.open();
        // The register is opened only to ask the engine for its file, and is closed again before
        // the people's database is touched.
        peopleName = PeopleDatabaseName(office);
        office.close();
    }
    sql::Connection c;
    c.setDatabaseName(peopleName);
    c.setParams(params);
    bool made = false;
    try {
        c.open();
    } catch (const sql::Error &e) {
        // Only a missing database is made here; any other failure to open, a refused login
        // included, goes to the caller unchanged.
        if (e.kind() != sql::ErrorKind::NotADatabase)
            throw;
        c.createOnServer(QString());
        made = true;
    }
    {
        sql::Transaction t(&c);
        sql::Query q(&c, &t);
        // Granted whether the database was made now or was already there, so running the
        // preparation again for another administrator adds them to an existing database.
        q.setSql({QStringLiteral("GRANT RDB$ADMIN TO USER ") + user});
        q.execute();
        t.commit();
    }
    c.close();
    return made ? peopleName : QString();
}

void Administration::close()
{
    // The people's connection first, then the register's; one that is not connected is skipped, so
    // close may follow a partial open.
    for (sql::Connection *c : {&people, &office})
        if (c->connected())
            c->close();
}

void OpenAdministration(Administration &administration, const QString &registerName, const QString &user,
                        const QString &password)
{
    const QString name = ServerUserName(user);
    // Lower-cased as typed, for the messages only; the connections use the server's name.
    const QString shown = user.trimmed().toLower();
    // The register comes first: the people's database name is left empty and filled in from the
    // open register connection on the second pass.
    struct Part {
        sql::Connection &connection;
        QString databaseName; // the people's: found once the register is open
        QString role;
    } parts[] = {
        {administration.office, registerName, kRoleAdmin},
        {administration.people, QString(), QStringLiteral("RDB$ADMIN")},
    };
    try {
        for (Part &part : parts) {
            if (part.databaseName.isEmpty())
                part.databaseName = PeopleDatabaseName(administration.office);
            const QStringList params{QStringLiteral("user_name=") + name, QStringLiteral("lc_ctype=WIN1250"),
                                     QStringLiteral("sql_role_name=") + part.role};
            part.connection.setDatabaseName(part.databaseName);
            part.connection.setParams(params + QStringList{QStringLiteral("password=") + password});
            try {
                part.connection.open();
            } catch (const sql::Error &e) {
                // A missing people's database becomes a refusal naming the command that makes it;
                // a missing register, or any other error, is rethrown as sql::Error.
                if (e.kind() == sql::ErrorKind::NotADatabase && &part.connection == &administration.people)
                    throw PeopleRefusal(QStringLiteral("Rejestr nie ma na serwerze bazy swoich użytkowników (%1). "
                                                       "Administrator serwera przygotowuje ją poleceniem "
                                                       "„wokandor --przygotuj-baze-biura %2”.")
                                            .arg(sql::splitDatabaseName(part.databaseName).path, registerName));
                throw;
            }
            // The password goes with the connection made.
            part.connection.setParams(params);
            // The engine makes a connection in a role the user does not
            // hold in no role at all: then the server would refuse each
            // change.
            if (currentRole(part.connection) != part.role)
                throw PeopleRefusal(
                    &part.connection == &administration.office
                        ? QStringLiteral("Użytkownik %1 nie ma w rejestrze roli %2.").arg(shown, kRoleAdmin)
                        : QStringLiteral("Użytkownik %1 nie ma w bazie użytkowników rejestru roli RDB$ADMIN, której "
                                         "serwer wymaga do zarządzania użytkownikami.")
                              .arg(shown));
        }
    } catch (...) {
        try {
            administration.close();
        } catch (const sql::Error &) {
            // What failed first is what the administrator is told.
        }
        throw;
    }
}

// Two read-only transactions on two connections: first the users of the security database, each
// starting at Rights::None, then the register's role grants, which raise their rights.
std::vector<Person> OfficePeople::List()
{
    std::vector<Person> people;
    {
        sql::Transaction t(&people_);
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
        sql::Query q(&people_, &t);
        q.setSql(
            {QStringLiteral("SELECT TRIM(SEC$USER_NAME), SEC$FIRST_NAME, SEC$LAST_NAME, SEC$ACTIVE FROM SEC$USERS"),
             QStringLiteral("WHERE SEC$USER_NAME <> 'SYSDBA' ORDER BY 1")});
        q.open();
        q.fetchAll();
        for (int row = 0; row < q.recordCount(); ++row)
            people.push_back({q.text(row, 0), q.text(row, 1), q.text(row, 2), Rights::None, isTrue(q.text(row, 3))});
        q.close();
        t.commit();
    }
    sql::Transaction t(&office_);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&office_, &t);
    q.setSql({QStringLiteral("SELECT TRIM(RDB$USER), TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES"),
              QStringLiteral("WHERE RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8")});
    q.open();
    q.fetchAll();
    // Each grant is matched to a person by exact server name and raises their rights through max,
    // so someone holding the read and the work role is listed with Work; grants to users missing
    // from the first list, or of roles outside the three, change nothing.
    for (int row = 0; row < q.recordCount(); ++row)
        for (Person &p : people)
            if (p.login == q.text(row, 0))
                p.rights = std::max(p.rights, RightsOfRole(q.text(row, 1)));
    q.close();
    t.commit();
    return people;
}

namespace {

// The register's grant of a level of rights: an administrator gets the
// three roles with the admin option, to give them to others.
QString roleGrant(Rights rights, const QString &user)
{
    // For Admin, all three roles in OfficeRoles order, with the admin option; any other level
    // grants its one role.
    if (rights == Rights::Admin)
        return QStringLiteral("GRANT ") + OfficeRoles().join(QStringLiteral(", ")) + QStringLiteral(" TO USER ") +
            user + QStringLiteral(" WITH ADMIN OPTION");
    return QStringLiteral("GRANT ") + RoleOfRights(rights) + QStringLiteral(" TO USER ") + user;
}

} // namespace

std::pair<QStringList, QStringList> OfficePeople::AddStatements(const NewPerson &person)
{
    // Static and free of the database: every refusal of input, in the order login, names,
    // password, role, is thrown here, before Add makes any query.
    const QString user = QuotedName(checkedUser(person.login));
    checkName(person.firstName.trimmed(), QStringLiteral("Imię"));
    checkName(person.lastName.trimmed(), QStringLiteral("Nazwisko"));
    if (const QString refusal = NewPasswordRefusal(person.password, person.repeat); !refusal.isEmpty())
        throw PeopleRefusal(QString(refusal).replace(QStringLiteral("Nowe hasło"), QStringLiteral("Hasło")));
    if (person.rights == Rights::None)
        throw PeopleRefusal(QStringLiteral("Należy wybrać rolę."));
    // Names are trimmed and added only when not empty; each value goes in as a quoted literal.
    QString create = QStringLiteral("CREATE USER ") + user + QStringLiteral(" PASSWORD ") + SqlLiteral(person.password);
    if (!person.firstName.trimmed().isEmpty())
        create += QStringLiteral(" FIRSTNAME ") + SqlLiteral(person.firstName.trimmed());
    if (!person.lastName.trimmed().isEmpty())
        create += QStringLiteral(" LASTNAME ") + SqlLiteral(person.lastName.trimmed());
    QStringList people{create};
    // An administrator is also made the security database's administrator and given RDB$ADMIN in
    // the people's database, the role a session there needs to manage users.
    if (person.rights == Rights::Admin) {
        people[0] += QStringLiteral(" GRANT ADMIN ROLE");
        people << QStringLiteral("GRANT RDB$ADMIN TO USER ") + user;
    }
    // The first list runs on the people's connection, the second on the register's. Example: a
    // Work person without names gives CREATE USER with the quoted name and PASSWORD as a literal,
    // then GRANT WOKANDOR_PRACA TO USER with the quoted name.
    return {people, {roleGrant(person.rights, user)}};
}

void OfficePeople::Add(const NewPerson &person)
{
    const auto [people, office] = AddStatements(person);
    const QString serverName = ServerUserName(person.login);
    // The duplicate check compares server names as List returns them.
    for (const Person &p : List())
        if (p.login == serverName)
            throw PeopleRefusal(QStringLiteral("Użytkownik %1 już istnieje.").arg(person.login.toLower()));
    // Two runs, two commits: the user is committed in the security database before the register's
    // grant runs.
    run(people_, people);
    run(office_, office);
}

std::vector<std::pair<QString, QString>> OfficePeople::grants(const QString &serverName)
{
    sql::Transaction t(&office_);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&office_, &t);
    // Every role membership of the person in the register, each with its grantor; roles outside
    // the three come back too, for the caller to skip.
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

QStringList OfficePeople::engineAdminGrantors(const QString &serverName)
{
    sql::Transaction t(&people_);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&people_, &t);
    // One row per grant of RDB$ADMIN to the person, so the caller makes one REVOKE for each
    // grantor.
    q.setSql({QStringLiteral("SELECT TRIM(RDB$GRANTOR) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'RDB$ADMIN'"),
              QStringLiteral("AND RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8 AND RDB$USER = :Who")});
    q.setParam(QStringLiteral("Who"), serverName);
    q.open();
    q.fetchAll();
    QStringList grantors;
    for (int row = 0; row < q.recordCount(); ++row)
        grantors << q.text(row, 0);
    q.close();
    t.commit();
    return grantors;
}

QString OfficePeople::currentUser()
{
    sql::Transaction t(&office_);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    sql::Query q(&office_, &t);
    q.setSql({QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE")});
    q.open();
    const QString user = q.text(0, 0);
    q.close();
    t.commit();
    return user;
}

void OfficePeople::SetRights(const QString &login, Rights rights)
{
    const QString serverName = checkedUser(login);
    if (rights == Rights::None)
        throw PeopleRefusal(QStringLiteral("Należy wybrać rolę."));
    const QString self = currentUser();
    // An administrator may not lower their own rights; setting themselves to Admin again passes.
    if (rights != Rights::Admin && self == serverName)
        throw PeopleRefusal(QStringLiteral("Nie można odebrać sobie roli administratora."));
    const QString user = QuotedName(serverName);
    // Each of the three roles the person holds goes (the administrator's
    // admin option included) and the one chosen is granted anew. The engine
    // lets an administrator take back only what they granted themselves.
    QStringList office;
    for (const auto &[role, grantor] : grants(serverName)) {
        if (RightsOfRole(role) == Rights::None)
            continue;
        // Nothing must go when the target is Admin; otherwise each office role other than the
        // target must. Example: a person holds WOKANDOR_PRACA granted by self and is set to Read:
        // mustGo is true and the grantor matches, so REVOKE WOKANDOR_PRACA is added, then GRANT
        // WOKANDOR_ODCZYT.
        const bool mustGo = rights != Rights::Admin && role != RoleOfRights(rights);
        if (mustGo && grantor != self)
            throw PeopleRefusal(QStringLiteral("Rolę %1 nadał osobie %2 użytkownik %3; odebrać ją może tylko on "
                                               "albo właściciel bazy.")
                                    .arg(role, login.trimmed().toLower(), grantor.toLower()));
        // Each role granted by self is revoked, the kept one included, so the grant after the loop
        // is made anew by self; roles granted by others that need not go stay as they are.
        if (grantor == self)
            office << QStringLiteral("REVOKE ") + role + QStringLiteral(" FROM USER ") + user;
    }
    office << roleGrant(rights, user);
    QStringList people;
    // Admin makes them the security database's administrator and holder of RDB$ADMIN in the
    // people's database; any lower level removes both, revoking each grant of RDB$ADMIN by naming
    // its grantor.
    if (rights == Rights::Admin)
        people << QStringLiteral("ALTER USER ") + user + QStringLiteral(" GRANT ADMIN ROLE")
               << QStringLiteral("GRANT RDB$ADMIN TO USER ") + user;
    else {
        people << QStringLiteral("ALTER USER ") + user + QStringLiteral(" REVOKE ADMIN ROLE");
        // The engine's administrator role there, whoever granted it (its
        // holders may name the grantor).
        for (const QString &grantor : engineAdminGrantors(serverName))
            people << QStringLiteral("REVOKE RDB$ADMIN FROM USER ") + user + QStringLiteral(" GRANTED BY ") +
                    QuotedName(grantor);
    }
    // The register first, then the people's database, each in a transaction of its own: the
    // reverse of Add.
    run(office_, office);
    run(people_, people);
}

void OfficePeople::SetPassword(const QString &login, const QString &password, const QString &repeat)
{
    const QString user = QuotedName(checkedUser(login));
    // The login is checked before the password, so an invalid login is reported even when the
    // password is also bad.
    if (const QString refusal = NewPasswordRefusal(password, repeat); !refusal.isEmpty())
        throw PeopleRefusal(refusal);
    run(people_, {QStringLiteral("ALTER USER ") + user + QStringLiteral(" PASSWORD ") + SqlLiteral(password)});
}

void OfficePeople::SetActive(const QString &login, bool active)
{
    const QString serverName = checkedUser(login);
    // Only turning oneself off is refused; making any account active again passes.
    if (!active && currentUser() == serverName)
        throw PeopleRefusal(QStringLiteral("Nie można wyłączyć własnego konta."));
    run(people_,
        {QStringLiteral("ALTER USER ") + QuotedName(serverName) +
         (active ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE"))});
}

// One transaction for all the statements, run in order on one query; commit is reached only when
// every one has run, since an error from execute leaves by exception first.
void OfficePeople::run(sql::Connection &connection, const QStringList &statements)
{
    sql::Transaction t(&connection);
    sql::Query q(&connection, &t);
    for (const QString &statement : statements) {
        q.setSql({statement});
        q.execute();
    }
    t.commit();
}

} // namespace store
