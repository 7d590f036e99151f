#include "Rowcheck.h"

#include "platform/sql/sql.h"

namespace cases {

RowState LockRowAsRead(sql::Transaction *transaction, const QString &table, const QString &keyColumn,
                       const QString &key, const QStringList &columns, const QList<QVariant> &asRead)
{
    sql::Query q(transaction->connection(), transaction);
    // WITH LOCK takes the row as its latest committed version and holds it
    // for this transaction; a version another transaction has not committed
    // fails at once (the transactions do not wait).
    q.setSql({QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table),
              QStringLiteral("WHERE %1 = :Key WITH LOCK").arg(keyColumn)});
    q.setParam(QStringLiteral("Key"), key);
    q.open();
    if (q.eof()) {
        q.close();
        return RowState::Gone;
    }
    RowState state = RowState::AsRead;
    for (int i = 0; i < columns.size() && i < asRead.size(); ++i) {
        const bool same = asRead[i].userType() == QMetaType::QByteArray ? q.bytes(0, i) == asRead[i].toByteArray()
                                                                        : q.text(0, i) == asRead[i].toString();
        if (!same)
            state = RowState::Changed;
    }
    q.close();
    return state;
}

QString RowStateText(RowState state, bool ofCase)
{
    switch (state) {
    case RowState::AsRead: return QString();
    case RowState::Changed:
        return ofCase ? QStringLiteral("Sprawa została zmieniona przez innego użytkownika.")
                      : QStringLiteral("Wpis został zmieniony przez innego użytkownika.");
    case RowState::Gone:
        return ofCase ? QStringLiteral("Sprawa została usunięta przez innego użytkownika.")
                      : QStringLiteral("Wpis został usunięty przez innego użytkownika.");
    }
    return QString();
}

} // namespace cases
