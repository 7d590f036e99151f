/*
 * Copies the open register to a chosen file through sql::exportDatabase, after refusing the
 * register's own file and the program itself. On a server without a kept password, the typed one
 * is added to a copy of the connection's parameters for this export alone, and a scope guard
 * blanks and clears both on every exit.
 */
#include "Export.h"

#include "platform/fs/files.h"
#include "platform/sql/filecopy.h"
#include "platform/sql/server.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace cases {

namespace {

bool isPasswordLine(const QString &line)
{
    // The name before '=' is compared with blanks trimmed and case ignored, so "Password = x" also
    // matches.
    return line.section(QLatin1Char('='), 0, 0).trimmed().compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0;
}

// The register's file: the file on this machine, or on a server on this
// very machine the server's file (empty when the server is elsewhere).
QString registerFile()
{
    if (!DM->OnServer())
        return DM->DatabasePath();
    return QDir::isAbsolutePath(DM->Choice().file) ? DM->Choice().file : QString();
}

} // namespace

bool ExportTargetRefused(const QString &target)
{
    return DM &&
        (fs::sameFile(target, registerFile()) || fs::sameFile(target, QCoreApplication::applicationFilePath()));
}

bool ExportNeedsPassword()
{
    return DM && DM->OnServer() && sql::paramValue(DM->Connection().params(), QStringLiteral("password")).isEmpty();
}

ExportOutcome ExportDatabase(const QString &target, QString &password)
{
    QStringList serverLogin;
    // The password goes with the copy.
    const auto forget = qScopeGuard([&serverLogin, &password] {
        for (QString &line : serverLogin)
            line.fill(QLatin1Char(' '));
        serverLogin.clear();
        password.fill(QLatin1Char(' '));
        password.clear();
    });
    if (!DM || ExportTargetRefused(target))
        return {ExportResult::RefusedTarget, {}};
    const QFileInfo info(target);
    // A dangling link is passed on as typed.
    const QString path = info.isSymLink() && info.exists() ? info.canonicalFilePath() : target;
    if (ExportNeedsPassword()) {
        serverLogin = DM->Connection().params();
        // Every password line is dropped first, so the login carries only the typed password.
        serverLogin.removeIf(isPasswordLine);
        serverLogin << QStringLiteral("password=") + password;
    }
    try {
        sql::exportDatabase(DM->Connection(), path, sql::Placing::Replace, {}, serverLogin);
    } catch (const sql::StillFrozen &e) {
        return {ExportResult::StillFrozen, e.message()};
    } catch (const sql::Error &e) {
        return {e.kind() == sql::ErrorKind::LoginRefused ? ExportResult::LoginRefused : ExportResult::Failed,
                e.message()};
    } catch (const sql::ConnectionLost &) {
        throw; // the program's one route back to the server
    } catch (const std::exception &e) {
        return {ExportResult::Failed, QString::fromLocal8Bit(e.what())};
    }
    // The default outcome is Exported, with no details.
    return {};
}

} // namespace cases
