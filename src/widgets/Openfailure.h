#pragma once

#include "store/Databasefile.h"

// Tells the user that the register's database did not open: "Błąd otwarcia
// bazy danych", the reason below it and the database's own text behind the
// details button. Start-up shows it before the program ends, and so does an
// import after which the register does not open again. A server that did
// not answer may come back: with `offerRetry` the box has "Ponów" too, and
// the result says whether it was chosen.
bool ShowOpenFailure(const store::DatabaseCheck &check, bool offerRetry = false);
