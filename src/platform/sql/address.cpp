#include "address.h"

namespace sql {

DatabaseAddress splitDatabaseName(const QString &name)
{
    // A local path on this system starts with "/" or is relative without
    // a colon; "C:\..." (a drive letter) is no server either.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return {QString(), name};
    qsizetype colon = -1;
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {QString(), name};
        colon = name.indexOf(QLatin1Char(':'), close);
    } else {
        colon = name.indexOf(QLatin1Char(':'));
    }
    if (colon <= 0 ||
        (colon == 1 && name[0].isLetter() && name.size() > 2 &&
         (name[2] == QLatin1Char('\\') || name[2] == QLatin1Char('/'))))
        return {QString(), name};
    return {name.left(colon), name.mid(colon + 1)};
}

QString joinDatabaseName(const QString &server, const QString &path)
{
    return server.isEmpty() ? path : server + QLatin1Char(':') + path;
}

} // namespace sql
