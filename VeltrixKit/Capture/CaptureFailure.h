#pragma once
// An error that carries one finished sentence for the user; skipped cells,
// the flow player and cell capture use it where no engine case fits.

#include <exception>
#include <string>

namespace veltrix {

class CaptureFailure : public std::exception {
public:
    explicit CaptureFailure(std::string description) : description_(std::move(description)) {}
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
};

// A settled capture whose picture could not be put in place (a full disk, a
// write-ahead record that could not be saved): the picture on disk, and so
// the record that names it, are as they were.
class PictureNotStored : public CaptureFailure {
public:
    using CaptureFailure::CaptureFailure;
};

}  // namespace veltrix
