#pragma once

// The windows while a call waits for the database server. Such a call runs
// off the windows' thread (sql::setWaitHook); when it has not ended after a
// short while, the windows' thread waits in an event loop of its own: the
// windows keep repainting, the busy cursor is shown, and neither the
// keyboard nor the mouse reaches a window until the call has ended. A
// window's activation or a request to close one that comes meanwhile is
// dropped: a window that would read the database anew on activation must
// not use the connection the waiting call holds.
namespace ui {

// Installs the wait for the thread that calls it (the windows' thread).
void installServerWait();
// Removes it: calls then wait where they are made.
void removeServerWait();

} // namespace ui
