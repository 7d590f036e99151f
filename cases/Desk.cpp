/*
 * Gives the rest of the program one narrow view of the global data module DM. Most of these
 * queries return false, an empty string or null while DM is unset, and otherwise forward to DM's
 * connection, login choice and access rights. LoginWith and ExportRegister read DM->Baza directly,
 * so DM must be set before either is called.
 */
#include "Desk.h"

#include "platform/sql/filecopy.h"
#include "platform/sql/server.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include <QDir>

namespace cases {

bool OnServer()
{
    return DM && DM->OnServer();
}

bool ConnectionLost()
{
    return DM && DM->Lost();
}

QString WriteRefusal()
{
    return DM ? DM->WriteRefusal() : QString();
}

QString DatabasePath()
{
    return DM ? DM->DatabasePath : QString();
}

QString DatabaseText()
{
    return DM ? DM->DatabaseText() : QString();
}

QString UserName()
{
    return DM ? DM->Choice.user : QString();
}

bool Administers()
{
    // Admin rights count only on a server, so a register opened as a local file never reports an
    // administrator.
    return OnServer() && DM->Access.rights == store::Rights::Admin;
}

QString ServerText()
{
    return DM ? DM->Choice.serverText() : QString();
}

QString RegisterFile()
{
    if (!DM)
        return {};
    if (!DM->OnServer())
        return DM->DatabasePath;
    // On a server, only an absolute file path counts as the register's file. An alias or relative
    // name gives an empty string.
    return QDir::isAbsolutePath(DM->Choice.file) ? DM->Choice.file : QString();
}

bool PasswordKept()
{
    return DM && !sql::paramValue(DM->Baza->params(), QStringLiteral("password")).isEmpty();
}

QStringList LoginWith(const QString &password)
{
    QStringList login = DM->Baza->params();
    // Drops every password line whatever its case or spacing, such as " Password = x". After the
    // append below, the list holds exactly one password line.
    login.removeIf([](const QString &line) {
        return line.section(QLatin1Char('='), 0, 0).trimmed().compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0;
    });
    login << QStringLiteral("password=") + password;
    return login;
}

void ExportRegister(const QString &path, const QStringList &serverLogin)
{
    sql::exportDatabase(*DM->Baza, path, sql::Placing::Replace, {}, serverLogin);
}

sql::Query *CaseListQuery()
{
    return DM ? DM->Sprawy : nullptr;
}

sql::DataSource *CaseListSource()
{
    return DM ? DM->dsSprawy : nullptr;
}

void CheckServer()
{
    if (DM && DM->OnServer())
        DM->Baza->ping();
}

} // namespace cases
