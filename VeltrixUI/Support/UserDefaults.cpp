/*
 * Reads go through a cache filled on first request, while set and remove write the store first and
 * then bring the cache in line. The changed signal comes from comparing the cached value with the
 * new one, so writing an equal value still reaches the store but emits nothing.
 */
#include "VeltrixUI/Support/UserDefaults.h"

#include "VeltrixPlatform/UsageSetup.h"

namespace veltrix::ui {
namespace {

std::unique_ptr<UserDefaults>& standardSlot() {
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}

template <class T>
std::optional<T> typed(const std::optional<DefaultsValue>& value) {
    // A value of another type counts as absent; nothing is converted.
    if (auto found = value ? std::get_if<T>(&*value) : nullptr) return *found;
    return std::nullopt;
}

}  // namespace

UserDefaults::UserDefaults(DefaultsStore store, QObject* parent) : QObject(parent), store_(std::move(store)) {}

UserDefaults& UserDefaults::standard() {
    auto& slot = standardSlot();
    // Built on first use, and again after setStandard(nullptr).
    if (!slot) slot = std::make_unique<UserDefaults>(DefaultsStore(UsageSetup::shared().defaultsSuite));
    return *slot;
}

void UserDefaults::setStandard(std::unique_ptr<UserDefaults> defaults) { standardSlot() = std::move(defaults); }

std::optional<DefaultsValue> UserDefaults::value(const std::string& key) const {
    auto found = cache_.find(key);
    // An absent key is cached too, as nullopt, so asking again does not go back to the store.
    if (found == cache_.end()) found = cache_.emplace(key, store_.value(key)).first;
    return found->second;
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const { return typed<bool>(value(key)); }
std::optional<double> UserDefaults::number(const std::string& key) const { return typed<double>(value(key)); }
std::optional<std::string> UserDefaults::string(const std::string& key) const { return typed<std::string>(value(key)); }
std::optional<DefaultsList> UserDefaults::list(const std::string& key) const { return typed<DefaultsList>(value(key)); }
std::optional<DefaultsMap> UserDefaults::map(const std::string& key) const { return typed<DefaultsMap>(value(key)); }

void UserDefaults::set(const std::string& key, const DefaultsValue& newValue) {
    const bool differs = value(key) != newValue;
    store_.set(key, newValue);
    cache_[key] = store_.value(key);
    if (differs) emit changed(QString::fromStdString(key));
}

void UserDefaults::remove(const std::string& key) {
    const bool differs = value(key).has_value();
    store_.remove(key);
    cache_[key] = std::nullopt;
    if (differs) emit changed(QString::fromStdString(key));
}

void UserDefaults::reload() {
    // Moved aside, so value() reads each key afresh and a slot that reads or sets keys cannot
    // disturb the loop. Keys not asked for before the reload give no signal.
    auto old = std::move(cache_);
    cache_.clear();
    for (const auto& [key, before] : old)
        if (value(key) != before) emit changed(QString::fromStdString(key));
}

}  // namespace veltrix::ui
