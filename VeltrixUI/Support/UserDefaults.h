#pragma once
// The application's user defaults: the shared store of the application's
// domain, cached in memory, with one signal per changed key. Other processes
// (the command line) write the same file; reload() reads it again.

#include "VeltrixKit/Core/DefaultsStore.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace veltrix::ui {

class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(DefaultsStore store, QObject* parent = nullptr);

    // Over the application's own domain (its bundle identifier).
    static UserDefaults& standard();
    // Replaces the standard instance; for tests and fresh launches.
    static void setStandard(std::unique_ptr<UserDefaults> defaults);

    std::optional<DefaultsValue> value(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<DefaultsList> list(const std::string& key) const;
    std::optional<DefaultsMap> map(const std::string& key) const;

    // Writes through at once; emits changed(key) when the value differs.
    void set(const std::string& key, const DefaultsValue& value);
    void remove(const std::string& key);
    // Forgets the cache; keys whose stored value changed are signalled.
    void reload();

    const DefaultsStore& store() const { return store_; }

signals:
    void changed(const QString& key);

private:
    DefaultsStore store_;
    mutable std::map<std::string, std::optional<DefaultsValue>> cache_;
};

}  // namespace veltrix::ui
