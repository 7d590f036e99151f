#pragma once

#include "store/Places.h"

#include <QString>

class QApplication;

namespace app {

// Brings the program up, runs the event loop and brings it down again:
// title, splash window, main window, data module, report data module, a
// pause of 500 ms with the splash on screen, then the event loop. Returns the
// program's exit code (0, also after an error was shown).
// Without a path the program's own register (store::ProgramRegister); tests
// pass the path of a database of their own, or a place whose schema makes a
// missing register at the start.
int Run(QApplication &application, const QString &databasePath = QString());
int Run(QApplication &application, const store::RegisterPlace &place);

// Whether the last Run ended the program at start-up (the database could not
// be opened), without entering the event loop.
bool terminationRequested();

} // namespace app
