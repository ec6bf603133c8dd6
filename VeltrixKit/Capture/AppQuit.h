#pragma once
// The app stopped running before its settled screen could be saved.

#include <exception>
#include <string>

namespace veltrix {

class AppQuit : public std::exception {
public:
    AppQuit() = default;
    // Where the flow noticed it, in a sentence of its own.
    explicit AppQuit(std::string sentence) : sentence_(std::move(sentence)) {}
    std::string description() const { return what(); }
    const char* what() const noexcept override {
        return sentence_.empty() ? "The app is not running after the flow; it may have crashed." : sentence_.c_str();
    }
    bool operator==(const AppQuit&) const { return true; }

private:
    std::string sentence_;
};

}  // namespace veltrix
