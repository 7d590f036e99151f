#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace sql {
class Query;
class Transaction;
}

// The mechanics shared by every unit that writes cases: drawing a key and
// running a statement given as its lines. The statement lines themselves stay
// in the unit that owns them.
namespace cases {

// Text parameters by name, bound in the order given.
using TextParams = QList<std::pair<QString, QString>>;

// Draws the next value of the named generator through the one key statement,
// on the given query in the given transaction, and returns it as text. The
// query stays open until the next call closes it.
QString NextKey(sql::Query *query, sql::Transaction *transaction, const QString &generator);

// Closes and unprepares the query, binds it to the transaction and gives it
// the statement lines.
void SetStatement(sql::Query *query, sql::Transaction *transaction, const QStringList &lines);

// Binds the parameters, prepares the statement (nothing happens when it is
// already prepared) and executes it. A database error comes back as the
// sentence, a line break and the database's own text; nothing on success.
std::optional<QString> Execute(sql::Query *query, const TextParams &params, const QString &sentence);

// SetStatement followed by Execute.
std::optional<QString> RunStatement(sql::Query *query, sql::Transaction *transaction, const QStringList &lines,
                                    const TextParams &params, const QString &sentence);

// The sentence of a failed statement followed by the database's text.
QString FailureText(const QString &sentence, const QString &databaseText);

} // namespace cases
