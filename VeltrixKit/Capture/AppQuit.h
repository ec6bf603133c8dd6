#pragma once
// The app stopped running before its settled screen could be saved.

#include <exception>
#include <string>

namespace veltrix {

class AppQuit : public std::exception {
public:
    std::string description() const { return what(); }
    const char* what() const noexcept override {
        return "The app is not running after the flow; it may have crashed.";
    }
    bool operator==(const AppQuit&) const { return true; }
};

}  // namespace veltrix
