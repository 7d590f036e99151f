#pragma once

#include <QString>

#include <optional>

namespace app {

// The terminal of a command run from the command line: questions asked and
// answered line by line, what is done said on the standard output, what went
// wrong on the standard error. Tests answer with a terminal of their own.
class Terminal {
public:
    virtual ~Terminal() = default;
    // Asks `prompt` and returns the line typed, without its end; nothing
    // when the input has ended. A secret answer is not shown as it is typed.
    virtual std::optional<QString> ask(const QString &prompt, bool secret) = 0;
    virtual void say(const QString &line) = 0;
    virtual void complain(const QString &line) = 0;
};

// The process's own terminal: the standard input, with the terminal's echo
// switched off while a secret is typed (input from a pipe is read as it
// comes). The buffers a secret passed through are overwritten.
class StandardTerminal : public Terminal {
public:
    std::optional<QString> ask(const QString &prompt, bool secret) override;
    void say(const QString &line) override;
    void complain(const QString &line) override;
};

} // namespace app
