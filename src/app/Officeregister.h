#pragma once

#include "app/Terminal.h"

#include <QString>

namespace app {

// The exit codes of the preparation.
enum PreparationExit {
    kPrepared = 0,      // the register is ready, its first administrator can log in
    kServerRefused = 1, // the server could not be reached, refused the login, or a step failed
    kBadInput = 2,      // no database on a server named, a login or password refused before anything was sent
};

// Prepares an office's register on a server, as its administrator does once
// ("wokandor --przygotuj-baze-biura HOST/PORT:PATH"): asks on `terminal` the
// server administrator's login (SYSDBA unless another is typed) and
// password, and the login of the register's first administrator; the
// logins are checked (store::IsValidLogin) before anything reaches the
// server. Then, as the server's administrator, creates the database from
// the program's schema (a database that is there and is the register is
// kept and brought up to date), makes the objects the program's start makes
// (cases::KeepUpRegister: the word index, the deadlines, the record of
// changes, the three roles and their grants), and makes the first
// administrator a user of the server (asking their password twice; a user
// who is there keeps their password), with the role WOKANDOR_ADMIN in the
// register (and the right to give the three roles), and the engine's
// administrator role in the server's security database and in the
// register's people's database (store::PeopleDatabaseName, made here when
// missing), which together let them make the office's people users of the
// server; nobody is left with that role in the register itself. The
// connection is
// encrypted and logs in with SRP only, as the program's. Says what it did,
// or what went wrong and where, in Polish; returns a PreparationExit.
int PrepareOfficeRegister(const QString &databaseName, Terminal &terminal);

// The program's schema (built into the program).
QString RegisterSchema();

} // namespace app
