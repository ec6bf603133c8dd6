#pragma once
// A cell of the set "store" with only what matrix walks and logs read.

#include "VeltrixKit/Project/CaptureMatrix.h"

namespace veltrix::testing {

inline Cell storeCell(const char* frame, const char* locale, const char* device,
                      Appearance appearance = Appearance::light) {
    Cell cell;
    cell.setName = "store";
    cell.frame.name = frame;
    cell.locale = locale;
    cell.deviceKey = device;
    cell.appearance = appearance;
    return cell;
}

}  // namespace veltrix::testing
