#pragma once

#include "store/Databasechoice.h"

#include <optional>

class TDM;

namespace app {

// Logs a person in to the office's register on a server: the login window
// "Logowanie" until the server lets them in. A refused login says so
// ("Nieprawidłowy użytkownik lub hasło.") and the window comes again; after
// three refusals, or on "Anuluj", nothing is returned and the program is to
// end. Any other failure returns the data module closed, its OpenCheck
// saying why. The password goes only to the connection and is not kept.
TDM *LogIn(store::DatabaseChoice choice);

// The name the login window offers: the last one that logged in on this
// desk (kept in the user's configuration folder), else the system login.
// The password of the person logged in, asked again in the login window
// (to connect again after the server was lost); nothing on "Anuluj".
std::optional<QString> AskPasswordAgain(const store::DatabaseChoice &choice);

QString LastUser();
void RememberUser(const QString &user);

} // namespace app
