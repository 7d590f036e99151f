#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// A copy of the built program in a folder of the test's own (under the given
// name), so that what it keeps beside itself lands in that folder.
QString copyProgram(const QString &folder, const QString &name = QStringLiteral("Wokandor"));

// Whether a process holds the file as the database engine does while the
// file is open.
bool lockedByEngine(const QString &path);

// Waits until the running program holds the database file; false when it
// ended or did not within the time.
bool waitUntilLocked(const QProcess &program, const QString &path, int timeoutMs = 10000);

} // namespace testsupport
