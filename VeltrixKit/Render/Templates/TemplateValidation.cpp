#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Render/Templates/DecimalText.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <algorithm>
#include <set>

namespace veltrix {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string notAColour(const std::string& key, const std::string& value) {
    return key + ": \"" + value + "\" is not #RRGGBB or #RRGGBBAA";
}

void checkRange(std::vector<std::string>& out, const std::string& key, const std::optional<double>& value, double low,
                double high, const std::string& expected) {
    if (value && !(*value >= low && *value <= high)) {
        out.push_back(key + ": " + decimalText(*value) + " is a fraction of the canvas width; expected " + expected);
    }
}

}  // namespace

std::vector<std::string> Background::problems(const std::string& key) const {
    std::vector<std::string> out;
    if (const auto* c = std::get_if<Color>(&value)) {
        if (!HexColor::parse(c->color)) out.push_back(notAColour(key + ".color", c->color));
    } else if (const auto* g = std::get_if<Gradient>(&value)) {
        if (g->colors.size() < 2) out.push_back(key + ".gradient: needs at least two colors");
        for (const std::string& colour : g->colors) {
            if (!HexColor::parse(colour)) out.push_back(notAColour(key + ".gradient", colour));
        }
    }
    return out;
}

std::vector<std::string> FrameStyle::problems(const std::string& key) const {
    std::vector<std::string> out;
    if (background) {
        for (std::string& p : background->problems(key + ".background")) out.push_back(std::move(p));
    }
    if (caption) {
        if (caption->color && !HexColor::parse(*caption->color)) {
            out.push_back(notAColour(key + ".caption.color", *caption->color));
        }
        if (caption->subtitleColor && !HexColor::parse(*caption->subtitleColor)) {
            out.push_back(notAColour(key + ".caption.subtitleColor", *caption->subtitleColor));
        }
        checkRange(out, key + ".caption.headlineSize", caption->headlineSize, 0.005, 0.3, "0.005...0.3");
        checkRange(out, key + ".caption.subtitleSize", caption->subtitleSize, 0.005, 0.3, "0.005...0.3");
    }
    if (device && device->scale && *device->scale <= 0) out.push_back(key + ".device.scale: must be positive");
    if (caption) {
        checkRange(out, key + ".caption.margin", caption->margin, 0, 0.5, "0...0.5");
        checkRange(out, key + ".caption.width", caption->width, 0.1, 1, "0.1...1");
        if (caption->logo) {
            checkRange(out, key + ".caption.logo.width", caption->logo->width, 0.01, 1, "0.01...1");
        }
    }
    if (device && device->offset && device->offset->size() != 2) out.push_back(key + ".device.offset: must be [x, y]");
    return out;
}

std::vector<std::string> Template::validate(const std::vector<std::string>& frameNames,
                                            const std::vector<std::string>& deviceSlots) const {
    std::vector<std::string> out;
    auto add = [&](std::vector<std::string> more) {
        for (std::string& m : more) out.push_back(std::move(m));
    };

    if (schemaVersion != 1) {
        out.push_back("schemaVersion " + std::to_string(schemaVersion) + " is not supported (expected 1)");
    }
    if (!deviceSlots.empty()) {
        for (const auto& [key, entry] : devices) {
            if (!contains(deviceSlots, key)) out.push_back("devices." + key + ": the set has no device slot named " + key);
        }
    }

    std::vector<std::optional<std::string>> variants;
    if (!deviceSlots.empty()) {
        for (const std::string& slot : deviceSlots) variants.emplace_back(slot);
    } else {
        variants.emplace_back(std::nullopt);
        for (const auto& [key, entry] : devices) variants.emplace_back(key);
    }

    std::set<std::string> renderedSomewhere;
    for (const std::optional<std::string>& device : variants) {
        const std::string label = device ? " (" + *device + ")" : "";
        const std::vector<std::string> names = outputs(frameNames, device);
        renderedSomewhere.insert(names.begin(), names.end());
        std::set<std::string> seen;
        for (const std::string& name : names) {
            if (!isPathSafe(name)) {
                out.push_back("order" + label + ": \"" + name + "\" may only use letters, digits, - _ .");
            }
            if (!seen.insert(name).second) out.push_back("order" + label + ": " + name + " is listed twice");
            const ResolvedStyle s = style(name, device);
            if (s.layout != Layout::none && !s.screen) {
                const std::string shown = s.capture.value_or(name);
                if (!contains(frameNames, shown)) {
                    out.push_back(name + label + ": shows the capture \"" + shown +
                                  "\", which the set doesn't have; set `capture`, `screen` or `layout: none`");
                }
            }
        }

        const DeviceOverrides* entry = nullptr;
        if (device) {
            if (auto it = devices.find(*device); it != devices.end()) entry = &it->second;
        }
        const std::vector<Panorama>& list = entry && entry->panoramas ? *entry->panoramas : panoramas;
        std::set<std::string> inPanoramas;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Panorama& p = list[i];
            const std::string prefix = "panoramas[" + std::to_string(i) + "]" + label;
            if (p.frames.size() < 2) out.push_back(prefix + ": needs at least two frames");
            for (const std::string& f : p.frames) {
                if (!contains(names, f)) out.push_back(prefix + ": " + f + " is not an output frame");
                if (!inPanoramas.insert(f).second) out.push_back(prefix + ": " + f + " is in two panoramas");
            }
            if (p.background) add(p.background->problems(prefix + ".background"));
        }

        if (entry) {
            if (entry->defaults) add(entry->defaults->problems("devices." + *device + ".defaults"));
            if (entry->frames) {
                for (const auto& [f, fs] : *entry->frames) {
                    const std::string key = "devices." + *device + ".frames." + f;
                    if (!contains(names, f)) out.push_back(key + ": not an output frame for " + *device);
                    add(fs.problems(key));
                }
            }
        }
    }

    add(defaults.problems("defaults"));
    for (const auto& [f, fs] : frames) {
        if (!renderedSomewhere.contains(f)) out.push_back("frames." + f + ": not an output frame (see `order`)");
        add(fs.problems("frames." + f));
        if (fs.capture && !contains(frameNames, *fs.capture)) {
            out.push_back("frames." + f + ".capture: the set has no frame named " + *fs.capture);
        }
        if (fs.second && !contains(frameNames, fs.second->frame)) {
            out.push_back("frames." + f + ".second.frame: the set has no frame named " + fs.second->frame);
        }
    }
    for (const auto& [key, size] : canvas) {
        if (size.width <= 0 || size.height <= 0) {
            out.push_back("canvas." + key + ": must be positive");
        } else if (size.width > largestCanvasSide || size.height > largestCanvasSide ||
                   static_cast<double>(size.width) * size.height > largestCanvasArea) {
            // App Store screenshots are a few megapixels; a canvas this large
            // would take gigabytes and minutes for every picture.
            out.push_back("canvas." + key + ": " + std::to_string(size.width) + " \u00D7 " + std::to_string(size.height) +
                          " is too large; at most 16384 pixels a side and 100 megapixels");
        }
    }

    std::vector<std::string> unique;
    std::set<std::string> kept;
    for (std::string& m : out) {
        if (kept.insert(m).second) unique.push_back(std::move(m));
    }
    return unique;
}

}  // namespace veltrix
