#pragma once

// The windows while a call waits for the database server. Such a call runs
// off the windows' thread (sql::setWaitHook); when it has not ended after a
// short while, the windows' thread waits in an event loop of its own: the
// windows keep repainting, the busy cursor is shown, and neither the
// keyboard nor the mouse reaches a window until the call has ended. A
// window's activation that comes meanwhile is dropped, and a request to close
// one is made again once the call has ended: a window that would read the
// database anew must not use the connection the waiting call holds.
namespace ui {

// Installs the wait for the thread that calls it (the windows' thread).
void installServerWait();
// Removes it: calls then wait where they are made.
void removeServerWait();
// Whether the windows' thread is waiting for the server now (what runs on
// a clock meanwhile is not the person's doing and must not act for them).
bool waitingForServer();

} // namespace ui
