#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>
#include <utility>

// Gives every control its name as its object name, so that tests and tools
// find it by name.
inline void SetObjectNames(std::initializer_list<std::pair<QObject *, const char *>> controls)
{
    for (const auto &[control, name] : controls)
        if (control)
            control->setObjectName(QString::fromLatin1(name));
}
