#pragma once
// The text of one run log line. Most lines are short, and a run adds
// thousands of them ten times a second, while the pane copies the log on
// every change: up to 55 bytes live inside the value, so adding or copying a
// short line allocates nothing; a longer text goes to the heap.

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace veltrix::ui {

class LogText {
public:
    static constexpr std::size_t inlineCapacity = 55;

    LogText() { inline_[0] = '\0'; }
    LogText(std::string_view text) { assign(text); }
    LogText(const char* text) : LogText(std::string_view(text)) {}
    LogText(const std::string& text) : LogText(std::string_view(text)) {}
    LogText(const LogText& other) { assign(other.view()); }
    LogText(LogText&& other) noexcept { take(other); }
    LogText& operator=(const LogText& other) {
        if (this != &other) {
            release();
            assign(other.view());
        }
        return *this;
    }
    LogText& operator=(LogText&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~LogText() { release(); }

    const char* data() const { return onHeap() ? heap_ : inline_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data(), size_}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    friend bool operator==(const LogText& a, const LogText& b) { return a.view() == b.view(); }
    friend bool operator==(const LogText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const LogText& a, const char* b) { return a.view() == std::string_view(b); }
    friend std::ostream& operator<<(std::ostream& out, const LogText& text) { return out << text.view(); }

private:
    bool onHeap() const { return size_ > inlineCapacity; }
    void assign(std::string_view text) {
        size_ = static_cast<std::uint32_t>(text.size());
        char* target = onHeap() ? (heap_ = new char[text.size() + 1]) : inline_;
        if (!text.empty()) std::memcpy(target, text.data(), text.size());
        target[text.size()] = '\0';
    }
    void take(LogText& other) {
        size_ = other.size_;
        if (other.onHeap()) {
            heap_ = other.heap_;
        } else {
            std::memcpy(inline_, other.inline_, std::size_t(size_) + 1);
        }
        other.size_ = 0;
        other.inline_[0] = '\0';
    }
    void release() {
        if (onHeap()) delete[] heap_;
        size_ = 0;
        inline_[0] = '\0';
    }

    std::uint32_t size_ = 0;
    union {
        char inline_[inlineCapacity + 1];
        char* heap_;
    };
};

}  // namespace veltrix::ui
