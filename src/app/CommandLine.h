#pragma once

#include <optional>

namespace app {

// The command line. The program takes no arguments of its own besides
// --help (-h), --version and --przygotuj-baze-biura DATABASE (an office's
// register prepared on a server, asked for on the terminal: see
// app/Officeregister.h); the options of the Qt library (-platform,
// -display, -style, ...) are left to the application object. Answers --help,
// --version and a refused argument on the standard output or error, before
// any window, display or database is touched, runs the preparation of an
// office's register, and returns the exit code (0 after help and version, 2
// after an unknown option or an argument the program does not take, the
// preparation's own); returns nothing when the program is to start.
std::optional<int> AnswerCommandLine(int argc, char **argv);

} // namespace app
