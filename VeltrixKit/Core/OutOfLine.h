#pragma once
// A value kept on the heap that still copies and compares as the value: for
// the one large case of a variant, which would otherwise size every case.

#include <memory>
#include <utility>

namespace veltrix {

template <class T>
class OutOfLine {
public:
    explicit OutOfLine(T value) : value_(std::make_unique<T>(std::move(value))) {}
    OutOfLine(const OutOfLine& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;

    // Empty only once moved from.
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    bool operator==(const OutOfLine& other) const {
        return value_ && other.value_ ? *value_ == *other.value_ : value_ == other.value_;
    }

private:
    std::unique_ptr<T> value_;
};

}  // namespace veltrix
