#include "VeltrixKit/Simulator/NewProjectPlanner.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <map>
#include <set>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// Lower-case ASCII letters, digits and "." kept; every other character (a
// whole UTF-8 sequence counts once) becomes one "-"; runs of "-" collapse.
std::string keyFromName(const std::string& name) {
    std::string mapped;
    QString text = QString::fromStdString(name);
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        char ascii = c.unicode() < 128 ? static_cast<char>(c.unicode()) : 0;
        if (ascii && (std::isalnum(static_cast<unsigned char>(ascii)) || ascii == '.'))
            mapped += static_cast<char>(std::tolower(static_cast<unsigned char>(ascii)));
        else
            mapped += '-';
    }
    std::string out;
    for (char c : mapped) {
        if (c == '-' && (out.empty() || out.back() == '-')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "device" : out;
}

}  // namespace

std::optional<AppStoreSizes::Category> SimulatorChoice::category() const {
    return screen ? AppStoreSizes::category(*screen) : std::nullopt;
}

std::vector<SimulatorChoice> ProjectDiscovery::simulators(const Cancellation& cancellation) const {
    auto listing =
        std::async(std::launch::async, [this, &cancellation] { return simctl.availableDevices(cancellation); });
    std::vector<SimulatorDeviceType> types;
    try {
        types = simctl.availableDeviceTypes(cancellation);
    } catch (...) {
        listing.wait();
        throw;
    }
    auto devices = listing.get();
    std::map<std::string, std::pair<const SimulatorDeviceType*, size_t>> index;
    for (size_t i = 0; i < types.size(); ++i) index.try_emplace(types[i].identifier, &types[i], i);
    struct Ranked {
        SimulatorChoice choice;
        size_t position;
    };
    std::vector<Ranked> ranked;
    for (const auto& device : devices) {
        if (!device.deviceType) continue;
        auto found = index.find(*device.deviceType);
        if (found == index.end()) continue;
        ranked.push_back({{device, found->second.first->family, found->second.first->screen}, found->second.second});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (int c = compareNumerically(a.choice.device.runtime, b.choice.device.runtime)) return c > 0;
        if (a.position != b.position) return a.position < b.position;
        return a.choice.device.name < b.choice.device.name;
    });
    std::vector<SimulatorChoice> out;
    for (auto& r : ranked) out.push_back(std::move(r.choice));
    return out;
}

std::vector<AppChoice> ProjectDiscovery::installedApps(const std::vector<SimulatorDevice>& devices) const {
    std::vector<AppChoice> merged;
    std::map<std::string, size_t> position;
    for (const auto& device : devices) {
        bool booted = device.state == "Booted";
        for (const auto& [bundleID, app] : apps.userApps(device.udid)) {
            auto found = position.find(bundleID);
            if (found == position.end()) {
                position[bundleID] = merged.size();
                merged.push_back(
                    {bundleID, app.name ? *app.name : AppTarget{bundleID}.displayName(), booted, {device.udid}});
            } else {
                merged[found->second].onBootedSimulator = merged[found->second].onBootedSimulator || booted;
                merged[found->second].simulators.insert(device.udid);
            }
        }
    }
    // Finder-like: letter case ignored, digit runs compared as numbers.
    auto folded = [](const std::string& name) { return QString::fromStdString(name).toCaseFolded().toStdString(); };
    std::stable_sort(merged.begin(), merged.end(), [&](const AppChoice& a, const AppChoice& b) {
        if (a.onBootedSimulator != b.onBootedSimulator) return a.onBootedSimulator;
        return compareNumerically(folded(a.name), folded(b.name)) < 0;
    });
    return merged;
}

StatusBar NewProjectPlan::cleanStatusBar() {
    StatusBar bar;
    bar.time = "9:41";
    bar.dataNetwork = "wifi";
    bar.wifiMode = "active";
    bar.wifiBars = 3;
    bar.cellularMode = "active";
    bar.cellularBars = 4;
    bar.operatorName = "";
    bar.batteryState = "charged";
    bar.batteryLevel = 100;
    return bar;
}

std::vector<std::string> NewProjectPlan::slotKeys(const std::vector<SimulatorChoice>& choices) {
    std::map<std::string, int> uses;
    std::vector<std::string> out;
    for (const auto& choice : choices) {
        auto category = choice.category();
        std::string base = category ? category->slotKey : keyFromName(choice.device.name);
        int n = ++uses[base];
        out.push_back(n == 1 ? base : base + "-" + std::to_string(n));
    }
    return out;
}

DeviceSlot NewProjectPlan::slot(const SimulatorChoice& choice, const std::vector<SimulatorDevice>& among) {
    size_t sameName = 0, sameRuntime = 0;
    for (const auto& device : among) {
        if (device.name != choice.device.name) continue;
        ++sameName;
        if (device.runtime == choice.device.runtime) ++sameRuntime;
    }
    DeviceSlot slot;
    slot.simulator = choice.device.name;
    if (sameName >= 2) slot.runtime = choice.device.runtime;
    if (sameRuntime >= 2) slot.udid = choice.device.udid;
    slot.expectedSize = choice.screen;
    return slot;
}

std::vector<SimulatorChoice> NewProjectPlan::defaultDevices(const std::vector<SimulatorChoice>& choices,
                                                            const std::set<std::string>& holding) {
    // The first that fits, one already holding the app before any other.
    auto first = [&](const auto& fits) -> std::optional<SimulatorChoice> {
        std::optional<SimulatorChoice> found;
        for (const auto& choice : choices) {
            if (!fits(choice)) continue;
            if (holding.contains(choice.id())) return choice;
            if (!found) found = choice;
        }
        return found;
    };
    std::vector<SimulatorChoice> out;
    for (const std::string preferred : {"iphone-6.9", "ipad-13"})
        if (auto choice = first([&](const SimulatorChoice& c) {
                auto category = c.category();
                return category && category->slotKey == preferred;
            }))
            out.push_back(*choice);
    if (!out.empty()) return out;
    if (auto choice = first([](const SimulatorChoice& c) { return c.category().has_value(); })) return {*choice};
    if (auto choice = first([](const SimulatorChoice&) { return true; })) return {*choice};
    return {};
}

std::string NewProjectPlan::defaultLocale(const QLocale& locale) { return AppStoreLocales::listing(locale); }

bool NewProjectPlan::isBundleID(std::string_view text) {
    size_t pieces = 1;
    bool emptyPiece = text.empty();
    size_t length = 0;
    for (char c : text) {
        if (c == '.') {
            emptyPiece = emptyPiece || length == 0;
            ++pieces;
            length = 0;
            continue;
        }
        auto u = static_cast<unsigned char>(c);
        if (u >= 128 || !(std::isalnum(u) || c == '-')) return false;
        ++length;
    }
    emptyPiece = emptyPiece || length == 0;
    return pieces >= 2 && !emptyPiece;
}

std::vector<std::string> NewProjectPlan::problems() const {
    std::vector<std::string> out;
    std::string trimmed(text::trimmedOfBlanks(bundleID));
    if (trimmed.empty())
        out.push_back("Choose an app, or type its bundle ID.");
    else if (!isBundleID(trimmed))
        out.push_back(trimmed + " isn't a bundle ID, like com.example.app.");
    if (devices.empty()) {
        out.push_back("Choose at least one device.");
    } else {
        std::set<std::string> seen;
        for (const auto& device : devices) {
            if (device.key.empty()) {
                out.push_back("Every device needs a name.");
            } else if (device.key == "." || device.key == "..") {
                // Its characters are fine; the name alone stands for a folder.
                out.push_back(device.key + " can't be a device name on its own; add letters or digits.");
            } else if (!isPathSafe(device.key)) {
                out.push_back(device.key + " can only use letters, digits, - _ and .");
            } else {
                std::string lower = QString::fromStdString(device.key).toLower().toStdString();
                if (!seen.insert(lower).second) out.push_back("Two devices are both called " + device.key + ".");
            }
        }
    }
    if (locales.empty()) {
        out.push_back("Add at least one locale.");
    } else {
        for (const auto& locale : locales) {
            if (!isLanguageTag(locale)) out.push_back(locale + " isn't a language tag, like en-US.");
        }
    }
    for (const auto& repeated : sameIgnoringCase(locales)) out.push_back(repeated + " is there twice.");
    return out;
}

Project NewProjectPlan::project() const {
    Project p;
    p.app.bundleID = text::trimmedOfBlanks(bundleID);
    for (const auto& device : devices) p.devices.try_emplace(device.key, device.slot);
    Profile profile;
    profile.statusBar = cleanStatusBar();
    profile.contentSize = ContentSize::large;
    p.profiles[profileName] = profile;
    p.flows[frameName] = {FlowStep::launch()};
    CaptureSet set;
    set.profile = profileName;
    set.locales = locales;
    for (const auto& device : devices) set.devices.push_back(device.key);
    set.appearances = {Appearance::light};
    set.frames = {Frame{frameName, frameName}};
    p.sets[setName] = set;
    p.settle = settle;
    p.output = "captures";
    return p;
}

void NewProjectPlan::write(const fs::path& folder) const {
    std::error_code error;
    if (fs::exists(folder / "project.json", error)) throw VeltrixError::projectExists(folder.string());
    Project starter = project();
    std::vector<std::string> messages = starter.validate();
    auto own = problems();
    messages.insert(messages.end(), own.begin(), own.end());
    if (!messages.empty()) throw VeltrixError::invalidProject(messages);
    fs::create_directories(folder);
    const QByteArray bytes = starter.encoded();
    const fs::path file = folder / "project.json";
    // Written aside and linked into place: a failed write leaves no part of a
    // project.json, and the link, unlike a rename, never replaces one.
    const fs::path aside =
        folder / (".project.json." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    struct Remove {
        const fs::path& path;
        ~Remove() { ::unlink(path.c_str()); }
    } cleanup{aside};
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Couldn't create " + file.string());
    qsizetype written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            throw std::system_error(saved, std::generic_category(), "Couldn't write " + file.string());
        }
        written += n;
    }
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "Couldn't write " + file.string());
    if (::link(aside.c_str(), file.c_str()) != 0) {
        if (errno == EEXIST) throw VeltrixError::projectExists(folder.string());
        throw std::system_error(errno, std::generic_category(), "Couldn't create " + file.string());
    }
}

}  // namespace veltrix
