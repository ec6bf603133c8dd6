/*
 * Checks a template against a capture set's frames and device slots and returns the problems as
 * data with ready messages. check works out the device variants, runs the order, panorama and
 * device checks on each, then checks the defaults, frame styles and canvases once. Each check
 * appends to one Findings, and messages that repeat are dropped at the end. Style checks go
 * through StyleProblems, which puts the style's key path before each field. The variants must come
 * before the frame styles, because they collect the names that count as output frames.
 */
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Render/Templates/DecimalText.h"
#include "VeltrixKit/Render/Templates/StyleFields.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <algorithm>
#include <set>

namespace veltrix {

namespace {

using Kind = Problem::Kind;

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The problems of one style: each is "<key>.<field>: <what>".
class StyleProblems {
public:
    StyleProblems(const std::string& key, const std::string& frame, const std::string& device)
        : key_(key), frame_(frame), device_(device) {}

    // The order of the arguments is fixed: frame, device, field, detail. FrameStyle::problems
    // rewrites the field by its index, so both must change together.
    void add(const std::string& field, const std::string& detail) {
        out.push_back({Kind::styleValue,
                       key_ + "." + field,
                       {frame_, device_, field, detail},
                       key_ + "." + field + ": " + detail});
    }
    void notAColour(const std::string& field, const std::string& value) {
        add(field, "\"" + value + "\" is not #RRGGBB or #RRGGBBAA");
    }
    void checkRange(const std::string& field, const std::optional<double>& value, double low, double high,
                    std::string_view expected) {
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is
        // reported too. An unset value passes, since a lower style may supply it.
        if (value && !(*value >= low && *value <= high))
            add(field, decimalText(*value) + " is a fraction of the canvas width; expected " + std::string(expected));
    }
    // Against the range the caption field's row accepts.
    void checkCaption(const CaptionStyle& caption, std::optional<double> CaptionStyle::*member) {
        // The row must have an accepted range, as it is read without a test; pass only caption
        // fields that have one.
        const auto& row = StyleFields::row(member);
        checkRange("caption." + std::string(row.key), caption.*member, row.accepted->low, row.accepted->high,
                   row.accepted->expected);
    }
    void add(std::vector<Problem> more) {
        for (Problem& problem : more) out.push_back(std::move(problem));
    }

    std::vector<Problem> out;

private:
    std::string key_;
    std::string frame_;
    std::string device_;
};

}  // namespace

std::vector<Problem> Background::problems(const std::string& key, const std::string& frame,
                                          const std::string& onDevice) const {
    // An Image background matches neither branch, so its path isn't examined here and the result
    // is empty.
    StyleProblems found(key, frame, onDevice);
    if (const auto* c = std::get_if<Color>(&value)) {
        if (!HexColor::parse(c->color)) found.notAColour("color", c->color);
    } else if (const auto* g = std::get_if<Gradient>(&value)) {
        // The count and the colours are checked independently: a gradient holding one malformed
        // colour gives two problems.
        if (g->colors.size() < 2) found.add("gradient", "needs at least two colors");
        for (const std::string& colour : g->colors) {
            if (!HexColor::parse(colour)) found.notAColour("gradient", colour);
        }
    }
    // The explicit move matters: a member of a local object isn't moved by a plain return, so the
    // vector would be copied.
    return std::move(found.out);
}

std::vector<Problem> FrameStyle::problems(const std::string& key, const std::string& frame,
                                          const std::string& onDevice) const {
    StyleProblems found(key, frame, onDevice);
    if (background) {
        // Its fields are the background's own, under this style's key.
        for (Problem& p : background->problems(key + ".background", frame, onDevice)) {
            // The place and message already hold the full key, but the field argument is only
            // relative to the background: "color" becomes "background.color", as a field of this
            // style.
            p.arguments[2] = "background." + p.arguments[2];
            found.out.push_back(std::move(p));
        }
    }
    if (caption) {
        if (caption->color && !HexColor::parse(*caption->color)) found.notAColour("caption.color", *caption->color);
        if (caption->subtitleColor && !HexColor::parse(*caption->subtitleColor)) {
            found.notAColour("caption.subtitleColor", *caption->subtitleColor);
        }
        found.checkCaption(*caption, &CaptionStyle::headlineSize);
        found.checkCaption(*caption, &CaptionStyle::subtitleSize);
    }
    if (device && device->scale && *device->scale <= 0) found.add("device.scale", "must be positive");
    if (caption) {
        found.checkCaption(*caption, &CaptionStyle::margin);
        found.checkCaption(*caption, &CaptionStyle::width);
        // Unlike the other caption fields, the logo's width isn't optional. One left at its
        // default of 0 is below 0.01 and gets reported.
        if (caption->logo) found.checkRange("caption.logo.width", caption->logo->width, 0.01, 1, "0.01...1");
    }
    // The offset is stored as a list of any length, so only this test catches [0.1] or a list of
    // three.
    if (device && device->offset && device->offset->size() != 2) found.add("device.offset", "must be [x, y]");
    return std::move(found.out);
}

std::vector<std::string> Template::validate(const std::vector<std::string>& frameNames,
                                            const std::vector<std::string>& deviceSlots) const {
    return messagesOf(check(frameNames, deviceSlots));
}

namespace {

// What a template's check has found so far, each problem with its place and arguments.
struct Findings {
    std::vector<Problem> out;

    void add(std::vector<Problem> more) {
        for (Problem& p : more) out.push_back(std::move(p));
    }
    void found(Kind kind, std::string at, const std::string& detail, std::vector<std::string> arguments) {
        // Built before the push because `at` is moved from there; the message needs its text
        // first.
        std::string message = at + ": " + detail;
        out.push_back({kind, std::move(at), std::move(arguments), std::move(message)});
    }
};

// One device variant's order: names that can't be files, repeats, and
// frames that show a capture the set doesn't have.
void orderProblems(const Template& tmpl, const std::vector<std::string>& frameNames,
                   const std::optional<std::string>& device, const std::vector<std::string>& names,
                   Findings& findings) {
    // The label is for people and `on` for the arguments: device ipad gives "order (ipad)" and
    // "ipad", the variant without a device gives "order" and "".
    const std::string label = device ? " (" + *device + ")" : "";
    const std::string on = device.value_or("");
    std::set<std::string> seen;
    for (const std::string& name : names) {
        if (!isPathSafe(name)) {
            findings.found(Kind::orderNameCharacters, "order" + label,
                           "\"" + name + "\" may only use letters, digits, - _ .", {on, name});
        }
        if (!seen.insert(name).second)
            findings.found(Kind::orderRepeat, "order" + label, name + " is listed twice", {on, name});
        // The whole cascade is resolved, so a capture, screen or layout set in the defaults or in
        // a device's styles counts as much as one on the frame itself.
        const ResolvedStyle s = tmpl.style(name, device);
        if (s.layout != Layout::none && !s.screen) {
            // A frame that names no capture shows the one with its own name: output frame "hero"
            // needs a capture "hero" in the set.
            const std::string shown = s.capture.value_or(name);
            if (!contains(frameNames, shown)) {
                findings.found(Kind::showsMissingCapture, name + label,
                               "shows the capture \"" + shown +
                                   "\", which the set doesn't have; set `capture`, `screen` or `layout: none`",
                               {name, on, shown});
            }
        }
    }
}

// One device variant's panoramas: the device's own list where it has one.
void panoramaProblems(const std::vector<Panorama>& list, const std::optional<std::string>& device,
                      const std::vector<std::string>& names, Findings& findings) {
    const std::string label = device ? " (" + *device + ")" : "";
    const std::string on = device.value_or("");
    // Shared by the whole list, so a frame may appear only once across all of a variant's
    // panoramas.
    std::set<std::string> inPanoramas;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Panorama& p = list[i];
        // The index counts from zero: the second panorama on ipad is "panoramas[1] (ipad)".
        const std::string prefix = "panoramas[" + std::to_string(i) + "]" + label;
        if (p.frames.size() < 2) findings.found(Kind::panoramaTooFew, prefix, "needs at least two frames", {on});
        for (const std::string& f : p.frames) {
            if (!contains(names, f))
                findings.found(Kind::panoramaNotOutput, prefix, f + " is not an output frame", {on, f});
            if (!inPanoramas.insert(f).second)
                findings.found(Kind::panoramaTwice, prefix, f + " is in two panoramas", {on, f});
        }
        // A panorama's background is no frame's style: its lines say it.
        if (p.background) findings.add(problemsOf(messagesOf(p.background->problems(prefix + ".background"))));
    }
}

// A device's own defaults and frame styles.
void deviceEntryProblems(const DeviceOverrides& entry, const std::string& device, const std::vector<std::string>& names,
                         Findings& findings) {
    // The frame is passed as "" because defaults belong to no single frame.
    if (entry.defaults) findings.add(entry.defaults->problems("devices." + device + ".defaults", "", device));
    if (!entry.frames) return;
    for (const auto& [f, fs] : *entry.frames) {
        const std::string key = "devices." + device + ".frames." + f;
        // `names` holds this device's outputs only, so a style for a frame that just another
        // device renders is reported.
        if (!contains(names, f))
            findings.found(Kind::deviceFrameNotOutput, key, "not an output frame for " + device, {device, f});
        findings.add(fs.problems(key, f, device));
    }
}

// The template's own frame styles, against what some variant renders and what the set has.
void frameProblems(const Template& tmpl, const std::vector<std::string>& frameNames,
                   const std::set<std::string>& renderedSomewhere, Findings& findings) {
    for (const auto& [f, fs] : tmpl.frames) {
        // One variant is enough: a frame listed only in ipad's order still justifies its style in
        // the template's own frames.
        if (!renderedSomewhere.contains(f))
            findings.found(Kind::frameNotOutput, "frames." + f, "not an output frame (see `order`)", {f});
        findings.add(fs.problems("frames." + f, f));
        // Looks at the written value, not the resolved one, so a wrong capture is reported even on
        // a frame with layout none or one that no variant outputs, which orderProblems passes
        // over.
        if (fs.capture && !contains(frameNames, *fs.capture)) {
            findings.found(Kind::captureMissing, "frames." + f + ".capture",
                           "the set has no frame named " + *fs.capture, {f, *fs.capture});
        }
        if (fs.second && !contains(frameNames, fs.second->frame)) {
            findings.found(Kind::secondCaptureMissing, "frames." + f + ".second.frame",
                           "the set has no frame named " + fs.second->frame, {f, fs.second->frame});
        }
    }
}

void canvasProblems(const Template& tmpl, Findings& findings) {
    // Sides and area are limited separately: 12000 by 10000 keeps within the side limit, but its
    // 120 million pixels exceed the area. The area is multiplied as double, so it can't overflow
    // an integer. The message spells the limits out as text and must be changed along with the
    // constants.
    for (const auto& [key, size] : tmpl.canvas) {
        if (size.width <= 0 || size.height <= 0) {
            findings.found(Kind::canvasNotPositive, "canvas." + key, "must be positive", {key});
        } else if (size.width > Template::largestCanvasSide || size.height > Template::largestCanvasSide ||
                   static_cast<double>(size.width) * size.height > Template::largestCanvasArea) {
            // App Store screenshots are a few megapixels; a canvas this large
            // would take gigabytes and minutes for every picture.
            findings.out.push_back({Kind::other,
                                    "canvas." + key,
                                    {},
                                    "canvas." + key + ": " + std::to_string(size.width) + " \u00D7 " +
                                        std::to_string(size.height) +
                                        " is too large; at most 16384 pixels a side and 100 megapixels"});
        }
    }
}

}  // namespace

std::vector<Problem> Template::check(const std::vector<std::string>& frameNames,
                                     const std::vector<std::string>& deviceSlots) const {
    Findings findings;
    if (schemaVersion != 1) {
        const std::string version = std::to_string(schemaVersion);
        // Pushed directly rather than through found, whose "place: detail" form doesn't fit this
        // sentence. The checks go on after it, so an unsupported version doesn't hide other
        // problems.
        findings.out.push_back({Kind::templateSchemaUnsupported,
                                "schemaVersion",
                                {version},
                                "schemaVersion " + version + " is not supported (expected 1)"});
    }
    // With no slots given there is nothing to compare the device keys with, so they are all
    // accepted.
    if (!deviceSlots.empty()) {
        for (const auto& [key, entry] : devices) {
            if (!contains(deviceSlots, key))
                findings.found(Kind::templateDeviceNotInSet, "devices." + key,
                               "the set has no device slot named " + key, {key});
        }
    }

    // Slots iphone and ipad give exactly those two variants. Without slots, a template that has an
    // ipad entry gives the variant without a device and then ipad.
    std::vector<std::optional<std::string>> variants;
    if (!deviceSlots.empty()) {
        for (const std::string& slot : deviceSlots) variants.emplace_back(slot);
    } else {
        variants.emplace_back(std::nullopt);
        for (const auto& [key, entry] : devices) variants.emplace_back(key);
    }

    // Must be complete before frameProblems runs; a frame rendered only by a later variant would
    // otherwise be reported as no output frame.
    std::set<std::string> renderedSomewhere;
    for (const std::optional<std::string>& device : variants) {
        const std::vector<std::string> names = outputs(frameNames, device);
        renderedSomewhere.insert(names.begin(), names.end());
        orderProblems(*this, frameNames, device, names, findings);
        // Stays null for the variant without a device and for a slot the template has no entry
        // for; both then use the template's own panoramas.
        const DeviceOverrides* entry = nullptr;
        if (device) {
            if (auto it = devices.find(*device); it != devices.end()) entry = &it->second;
        }
        // A device's list replaces the template's rather than adding to it, so an empty list means
        // the device has no panoramas.
        panoramaProblems(entry && entry->panoramas ? *entry->panoramas : panoramas, device, names, findings);
        if (entry) deviceEntryProblems(*entry, *device, names, findings);
    }

    findings.add(defaults.problems("defaults"));
    frameProblems(*this, frameNames, renderedSomewhere, findings);
    canvasProblems(*this, findings);

    // A problem met in several device variants is said once.
    std::vector<Problem> unique;
    // Keyed by the whole message, so the same fault under "order (iphone)" and "order (ipad)"
    // stays as two problems. The first of equal messages keeps its place, which preserves the
    // order of the checks.
    std::set<std::string> kept;
    for (Problem& p : findings.out) {
        if (kept.insert(p.message).second) unique.push_back(std::move(p));
    }
    return unique;
}

}  // namespace veltrix
