#include "Import.h"

#include "platform/fs/files.h"
#include "store/Datamodule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace cases {

namespace {

// Leftovers of an import that ended with the program: temporary copies
// beside the database (its name, a dot and eight letters or digits).
void removeImportLeftovers(const QString &databasePath)
{
    const QFileInfo db(databasePath);
    const QRegularExpression name(QRegularExpression::anchoredPattern(QRegularExpression::escape(db.fileName()) +
                                                                      QStringLiteral("\\.[a-z0-9]{8}")));
    const QStringList entries = db.absoluteDir().entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (name.match(entry).hasMatch())
            fs::removeFile(db.absoluteDir().filePath(entry));
}

} // namespace

ImportOutcome ImportDatabase(const QString &chosen, const ImportHooks &hooks)
{
    return ImportDatabase(*DM, chosen, hooks);
}

ImportOutcome ImportDatabase(TDM &dm, const QString &chosen, const ImportHooks &hooks)
{
    const QString database = dm.DatabasePath();
    const QString safetyCopy = QFileInfo(database).absoluteDir().filePath(QStringLiteral("temp.gdb"));
    const ImportOutcome failed{ImportResult::Failed};
    auto step = [&hooks](const char *name) {
        if (hooks.step)
            hooks.step(name);
    };
    // The connection reopened on the database path and the list loaded;
    // throws what failed.
    auto reopen = [&dm, &hooks] {
        dm.Connection().open();
        hooks.reloadRegister();
    };
    QString staged;
    bool replaced = false;
    try {
        // The chosen file is copied beside the database and checked there,
        // before anything of the register is touched; the copy is what
        // replaces the database, so the check holds for what goes in.
        removeImportLeftovers(database);
        staged = fs::createTemporaryBeside(database);
        {
            // A file another program has open may change while it is read;
            // held, no engine opens it until the copy is done.
            const fs::ReadHold hold(chosen);
            if (hold.lockedElsewhere()) {
                fs::removeFile(staged);
                return {ImportResult::Failed,
                        {store::DatabaseFault::InUse,
                         QStringLiteral("Plik jest otwarty przez inny program:\n") + QDir::toNativeSeparators(chosen),
                         QString()}};
            }
            try {
                fs::copyFile(chosen, staged);
            } catch (const fs::Error &) {
                fs::removeFile(staged);
                return failed;
            }
        }
        const store::DatabaseCheck check = store::CheckDatabaseFile(staged, TDM::ConnectionParams(), chosen);
        if (!check.ok()) {
            fs::removeFile(staged);
            return {ImportResult::Failed, check};
        }
        step("checked");

        hooks.releaseRegister();
        dm.CloseQuery(dm.CaseList());
        dm.Disconnect();
        step("disconnected");

        // The safety copy, then the checked file renamed over the database
        // in one step: the path always holds a whole register.
        try {
            fs::copyFile(database, safetyCopy);
            step("safety-copy");
            fs::replaceFile(staged, database);
            staged.clear();
            replaced = true;
            step("replaced");
        } catch (const fs::Error &) {
            // The register was not touched: it opens again as it was.
            fs::removeFile(safetyCopy);
            if (!staged.isEmpty())
                fs::removeFile(staged);
            reopen();
            return failed;
        }

        try {
            reopen();
            step("reopened");
            fs::removeFile(safetyCopy);
        } catch (const std::exception &) {
            // Back to the safety copy, renamed over the database in one step.
            dm.Disconnect();
            fs::replaceFile(safetyCopy, database);
            if (!dm.Connect())
                return {ImportResult::NotReopened, dm.OpenCheck()};
            hooks.reloadRegister();
            fs::removeFile(safetyCopy);
            return failed;
        }
        // The register's file is another: a change of this run.
        dm.Connection().countChange();
        return {ImportResult::Imported};
    } catch (const std::exception &) {
        if (!staged.isEmpty())
            fs::removeFile(staged);
        // Whatever stopped the import, the register from before it comes
        // back when it was replaced, and the program goes on with it.
        if (replaced && QFileInfo::exists(safetyCopy)) {
            try {
                dm.Disconnect();
                fs::replaceFile(safetyCopy, database);
            } catch (const std::exception &) {
                // The database path still holds a whole register, the new one.
            }
        }
        if (!dm.Connection().connected()) {
            try {
                reopen();
            } catch (const std::exception &) {
                // The window's failure message follows; the register stays closed.
            }
        }
        return failed;
    }
}

} // namespace cases
