#pragma once

namespace app {

// A request to end the program from outside (SIGTERM, SIGINT, SIGHUP, as the
// desktop sends at logout or shutdown) ends it within moments in every state:
// with nothing open the main window closes the ordinary way; with a modal
// window or message box open, or while start-up runs, the open transactions
// are rolled back, the database is detached and the program ends at once.
// Either way what was committed stays and the file is left clean. The
// database engine inside the process would otherwise take these signals for
// itself, shut itself down and leave the program running without it.
//
// To be called first thing in main(), before the application object or any
// library starts a thread: the signals are blocked in the calling thread and
// so in every thread started after it, and one thread of ours takes them.
// Later calls do nothing.
void InstallTerminationHandler();

// Whether an end was requested before the application could act on it
// (start-up looks at this before it enters the event loop).
bool endRequested();

} // namespace app
