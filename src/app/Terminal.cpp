/*
 * Reads answers from standard input and writes prompts and messages to standard output or standard
 * error, flushing after each write. For a secret answer, a NoEcho object switches the terminal's
 * echo off only while the line is read and puts the saved settings back when it goes out of scope.
 */
#include "Terminal.h"

#include <cstdio>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace app {

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Switches the terminal's echo off for its lifetime (when the input is a
// terminal at all).
class NoEcho {
public:
    NoEcho()
    {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // ECHONL still echoes the Enter key, so the cursor moves to the next line after a
            // hidden answer.
            quiet.c_lflag |= ECHONL;
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~NoEcho()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    NoEcho(const NoEcho &) = delete;
    NoEcho &operator=(const NoEcho &) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

} // namespace

std::optional<QString> StandardTerminal::ask(const QString &prompt, bool secret)
{
    write(stdout, prompt);
    std::optional<NoEcho> noEcho;
    if (secret)
        noEcho.emplace();
    QByteArray line;
    char buffer[256];
    bool ended = true;
    // fgets gives at most 255 characters at a time, so a longer line comes in pieces that are
    // appended until one ends with a newline. `ended` stays true only when the very first read
    // finds the input ended.
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        ended = false;
        const std::size_t n = std::strlen(buffer);
        line.append(buffer, qsizetype(n));
        std::memset(buffer, 0, sizeof buffer);
        if (line.endsWith('\n'))
            break;
    }
    // Input that does not come from a terminal is not shown: the answer's
    // line ends here.
    if (!::isatty(STDIN_FILENO))
        write(stdout, QStringLiteral("\n"));
    // An input that has ended gives nothing, but an empty line that was typed gives an empty
    // string, because `ended` is false then.
    if (ended && line.isEmpty())
        return std::nullopt;
    // Both kinds of line end are removed, so "abc\r\n" from a pipe becomes "abc".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    QString answer = QString::fromUtf8(line);
    line.fill('\0');
    return answer;
}

void StandardTerminal::say(const QString &line)
{
    write(stdout, line + QLatin1Char('\n'));
}

void StandardTerminal::complain(const QString &line)
{
    write(stderr, line + QLatin1Char('\n'));
}

} // namespace app
