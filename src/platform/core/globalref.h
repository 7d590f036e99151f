#pragma once

// The program reaches some of its windows and modules through a global
// pointer (`Main`, `DM`, `Szczegoly`, ...). Whoever makes the object sets the
// pointer; the object clears it when it goes, but only while the pointer
// still names it (a newer one of the kind may have taken its place).
//
// The clearing is this member, declared last in the class so that it runs
// right after the class's own destructor body, before any other member
// goes:
//
//     class TMain : public QMainWindow {
//         ...
//         GlobalReference<TMain, Main> reference_{this};
//     };
//
// The global must be declared before the class (`class TMain; extern TMain *Main;`).
template <class T, T *&Reference>
class GlobalReference {
public:
    explicit GlobalReference(const T *self) : self_(self) { }
    ~GlobalReference() { Clear(self_); }
    GlobalReference(const GlobalReference &) = delete;
    GlobalReference &operator=(const GlobalReference &) = delete;

    // For an object that stops being the one of its kind before it goes (a
    // closed window that is deleted later): clears the global now.
    void Release() const { Clear(self_); }

    // Clears the global if it names `self`.
    static void Clear(const T *self)
    {
        if (Reference == self)
            Reference = nullptr;
    }

private:
    const T *self_;
};
