#pragma once

#include "VeltrixKit/Project/VeltrixError.h"

#include <gtest/gtest.h>

namespace veltrix::fixtures {

// The error a call throws; a call that throws none fails the test.
template <class F>
VeltrixError caught(F&& f) {
    try {
        f();
    } catch (const VeltrixError& error) {
        return error;
    }
    ADD_FAILURE() << "no VeltrixError";
    return VeltrixError::notRendered();
}

}  // namespace veltrix::fixtures
