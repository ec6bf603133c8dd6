#pragma once
// Observed fields: one signal per field, emitted only on a real change.

#include <utility>

namespace veltrix::ui {

// The signal may be a base class's.
template <class Object, class Owner, class T, class U>
bool assign(Object* object, T& field, U&& value, void (Owner::*changed)()) {
    if (field == value) return false;
    field = std::forward<U>(value);
    (object->*changed)();
    return true;
}

}  // namespace veltrix::ui
