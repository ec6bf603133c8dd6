#pragma once
// The failure reason of an error a capture raised: the capture's own errors
// are known here, above the records that store the reason.

#include "VeltrixKit/Records/FailureReason.h"

#include <exception>

namespace veltrix {

// An error it does not know is Other.
FailureReason failureReasonOf(const std::exception& error);
FailureReason failureReasonOf(const std::exception_ptr& error);

}  // namespace veltrix
