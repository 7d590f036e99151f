#pragma once

// The busy (hourglass) cursor. Commands that read the database or create a
// window hold a BusyCursor for their scope; guards nest, and the cursor is
// busy while at least one is alive. Every message box and modal window shows
// the default cursor while it is open (CursorPause) and gives the busy cursor
// back afterwards when a guard is still alive.
namespace ui {

// Shows the busy cursor until setDefaultCursor, besides any guard.
void setBusyCursor();
// Ends what setBusyCursor began; the guards alive keep the cursor busy.
void setDefaultCursor();
// Whether the busy cursor is shown now.
bool isBusyCursor();
// How many guards are alive.
int busyCursorDepth();

// Holds the busy cursor for a scope, however the scope is left.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Shows the default cursor for a scope (a message box, a modal window), also
// inside busy guards; when the scope ends the cursor is busy again if a
// guard or setBusyCursor still asks for it.
class CursorPause {
public:
    CursorPause();
    ~CursorPause();
    CursorPause(const CursorPause &) = delete;
    CursorPause &operator=(const CursorPause &) = delete;
};

} // namespace ui
