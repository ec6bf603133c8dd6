#pragma once
// The settled screen asks for a password the flow did not ask for; the tree
// goes along as evidence.

#include <QByteArray>

#include <exception>
#include <string>

namespace veltrix {

class SignInScreen : public std::exception {
public:
    explicit SignInScreen(QByteArray tree) : tree_(std::move(tree)) {}

    const QByteArray& tree() const { return tree_; }
    std::string description() const { return what(); }
    const char* what() const noexcept override { return "The screen that settled has a password field."; }
    bool operator==(const SignInScreen& other) const { return tree_ == other.tree_; }

private:
    QByteArray tree_;
};

}  // namespace veltrix
