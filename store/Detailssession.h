#pragma once

// The details of one case are worked on in eight area transactions of the
// data module at once: the details window's own (tSzczegoly) and one for each
// kind of row its sub-windows change (tPowod, tPozwany, tTerminy, tHistoria,
// tKoszty, tWynagrodzenie, tTerminyProcesowe). They start together when the window is opened,
// are committed together by an apply or by OK, and what is left of them is
// rolled back together when the window closes otherwise.

#include <array>

namespace sql {
class Transaction;
}

namespace store {

class DetailsSession {
public:
    // The eight, in the order they are committed, started and rolled back.
    static std::array<sql::Transaction *, 8> Areas();
    // Commits each of the eight that is active, in that order (the window's
    // own first).
    static void CommitActive();

    // Commits each of the eight that is still active (work left by an
    // earlier window never mixes with this one), then starts all eight.
    DetailsSession();
    // Rolls back each of the eight that is still active; an error of the
    // rollback is not reported (the first error is the one that counts).
    ~DetailsSession();
    DetailsSession(const DetailsSession &) = delete;
    DetailsSession &operator=(const DetailsSession &) = delete;

    // Commits each of the eight that is active (the details window closed
    // with OK); the destructor then finds nothing to roll back.
    void Commit();
};

} // namespace store
