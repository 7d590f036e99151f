#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <gtest/gtest.h>

// A control of a window, found by its object name the way a user's tools
// see it; a missing control fails the test with its name.
template <class T>
T *control(const QObject &window, QStringView name)
{
    T *found = window.findChild<T *>(name.toString());
    if (!found)
        ADD_FAILURE() << "no control named " << name.toString().toStdString();
    return found;
}
