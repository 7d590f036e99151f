/*
 * Wraps a sql::Query for the units that write cases. Each entry point first resets the query: it
 * closes it, unprepares it, rebinds it to the given transaction and loads new SQL. Then it either
 * reads one generator value or binds text parameters and executes, and a sql::Error comes back as
 * a message text instead of an exception.
 */
#include "Statements.h"

#include "platform/sql/sql.h"

namespace cases {

QString NextKey(sql::Query *query, sql::Transaction *transaction, const QString &generator)
{
    query->close();
    query->unprepare();
    query->setTransaction(transaction);
    // RDB$DATABASE holds a single row, so the SELECT yields exactly one value, and a step of 1
    // advances the generator by one per call.
    query->setSql({QStringLiteral("SELECT GEN_ID(") + generator + QStringLiteral(", 1) AS MyVar FROM RDB$DATABASE")});
    query->open();
    return query->fieldText(QStringLiteral("MyVar"));
}

void SetStatement(sql::Query *query, sql::Transaction *transaction, const QStringList &lines)
{
    query->close();
    query->unprepare();
    query->setTransaction(transaction);
    query->clearSql();
    for (const QString &line : lines)
        query->addSql(line);
}

QString FailureText(const QString &sentence, const QString &databaseText)
{
    return sentence + QLatin1Char('\n') + databaseText;
}

std::optional<QString> Execute(sql::Query *query, const TextParams &params, const QString &sentence)
{
    try {
        for (const auto &[name, text] : params)
            query->setParam(name, text);
        query->prepare();
        query->execute();
        return std::nullopt;
    } catch (const sql::Error &e) {
        return FailureText(sentence, e.message());
    }
}

std::optional<QString> RunStatement(sql::Query *query, sql::Transaction *transaction, const QStringList &lines,
                                    const TextParams &params, const QString &sentence)
{
    SetStatement(query, transaction, lines);
    return Execute(query, params, sentence);
}

} // namespace cases
