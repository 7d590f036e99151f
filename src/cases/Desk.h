#pragma once

// What this desk works with, as the windows show it: which register is
// open, who works in it and what they may do. Read from the data module.

#include "store/Databasefile.h"

#include <QString>
#include <QStringList>

namespace sql {
class DataSource;
class Query;
}

namespace cases {

// Whether the register is a database on a server (office mode).
bool OnServer();
// The server was lost under the connection and it is not back.
bool ConnectionLost();
// Why a writing command is disabled, for its tool tip; empty when the
// person may write (no data module: nothing to refuse).
QString WriteRefusal();
// The database's path (a file on this machine, or the database on its
// server) and the status bar's text of it ("Baza: ...").
QString DatabasePath();
QString DatabaseText();
// On a server: the person's login, and whether they administer the register.
QString UserName();
bool Administers();
// The server's name as the login window shows it.
QString ServerText();

// Whether a new connection to the server needs the person's password typed
// (the desk keeps none).
bool LoginTyped();
// Connects the register again after its server was lost, with `password`
// where LoginTyped(). Returns whether it is back; otherwise the check says
// why (a refused login among others).
bool ReconnectRegister(const QString &password);
// Why the last opening or reconnection failed.
store::DatabaseCheck OpenFailure();

// The register's list of cases (Sprawy) and its data source, read in the
// register's transaction; null while there is no data module.
sql::Query *CaseListQuery();
sql::DataSource *CaseListSource();
// On a server: a server that is gone is found now (ConnectionLost), before
// anything on screen is let go.
void CheckServer();

} // namespace cases
