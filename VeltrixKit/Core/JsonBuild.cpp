// Building values to write: nodes that keep their members in insertion order.

#include "VeltrixKit/Core/Json.h"

#include <stdexcept>

namespace veltrix::json {

Node Node::array() {
    Node n;
    n.type_ = Type::Array;
    return n;
}

Node Node::object() {
    Node n;
    n.type_ = Type::Object;
    return n;
}

Node& Node::push(Node item) {
    if (type_ == Type::Null) type_ = Type::Array;
    if (type_ != Type::Array) throw std::logic_error("json::Node::push on a value that is not an array");
    items_.push_back(std::move(item));
    return *this;
}

namespace {
// Below this many members a scan is quicker than keeping an index.
constexpr std::size_t indexedFrom = 32;
}  // namespace

std::optional<std::size_t> Node::find(std::string_view key) const {
    if (index_.at_) {
        auto found = index_.at_->find(std::string(key));
        if (found == index_.at_->end()) return std::nullopt;
        return found->second;
    }
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].first == key) return i;
    return std::nullopt;
}

Node& Node::set(std::string key, Node value) {
    if (type_ == Type::Null) type_ = Type::Object;
    if (type_ != Type::Object) throw std::logic_error("json::Node::set on a value that is not an object");
    if (auto at = find(key)) {
        members_[*at].second = std::move(value);
        return *this;
    }
    // Records have a dozen members or so; growing one by one moves every member each time.
    if (members_.empty()) members_.reserve(8);
    if (index_.at_) {
        index_.at_->emplace(key, members_.size());
    } else if (members_.size() + 1 >= indexedFrom) {
        index_.at_ = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        index_.at_->reserve(members_.size() * 2);
        for (std::size_t i = 0; i < members_.size(); ++i) index_.at_->emplace(members_[i].first, i);
        index_.at_->emplace(key, members_.size());
    }
    members_.emplace_back(std::move(key), std::move(value));
    return *this;
}

bool Node::contains(std::string_view key) const { return find(key).has_value(); }

}  // namespace veltrix::json
