#pragma once
// The form of the New Set sheet. Nothing reaches the project before Create:
// the set it would add and what stops it are worked out afresh on every read,
// so the form follows the working copy while the sheet is open.

#include "VeltrixKit/Project/CaptureSet.h"

#include <QObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

class EditingStore;

class NewSetModel : public QObject {
    Q_OBJECT
public:
    // `current`: the set the window shows, if it shows one.
    NewSetModel(EditingStore& store, const std::optional<std::string>& current, QObject* parent = nullptr);

    EditingStore& store() const { return store_; }

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::set<std::string>& devices() const { return devices_; }
    void setDevices(std::set<std::string> devices);
    void setDevice(const std::string& device, bool chosen);
    // Codes as typed, cut at commas and white space.
    const std::string& locales() const { return locales_; }
    void setLocales(std::string locales);
    bool light() const { return light_; }
    void setLight(bool light);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    // The set whose frames, profile and package settings the new set copies; none: one frame.
    const std::optional<std::string>& framesFrom() const { return framesFrom_; }
    void setFramesFrom(std::optional<std::string> framesFrom);

    // Ascending by character code; empty without a project.
    std::vector<std::string> allDevices() const;
    std::vector<std::string> sets() const;
    // What Create adds.
    CaptureSet set() const;
    // Why the set cannot be created yet.
    std::optional<std::string> problem() const;

    static std::vector<std::string> splitLocales(const std::string& text);

signals:
    void nameChanged();
    void devicesChanged();
    void localesChanged();
    void lightChanged();
    void darkChanged();
    void framesFromChanged();

private:
    EditingStore& store_;
    std::string name_;
    std::set<std::string> devices_;
    std::string locales_;
    bool light_ = true;
    bool dark_ = false;
    std::optional<std::string> framesFrom_;
};

}  // namespace veltrix::ui
