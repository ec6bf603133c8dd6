#pragma once
// A control of a view by its object name; a missing one fails the test.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {

template <class T>
T* childNamed(const QObject& root, const QString& name) {
    T* found = root.findChild<T*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
}

}  // namespace veltrix::ui::testing
