/*
 * Lists the output frame names a template uses, and renames a frame throughout it. listingNames
 * gathers names from the frame styles, the orders and the panoramas, first the template's own and
 * then each device's. renamingFrame edits a copy and returns it, and also rewrites references
 * inside styles, which listingNames doesn't report. A new place that holds frame names needs
 * handling in both.
 */
#include "VeltrixKit/Render/Templates/Template.h"

#include <algorithm>

namespace veltrix {

namespace {

void renameIn(std::vector<std::string>& names, const std::string& from, const std::string& to) {
    std::replace(names.begin(), names.end(), from, to);
}

// An unset capture never equals a name, so it stays unset.
void restyle(FrameStyle& style, const std::string& from, const std::string& to) {
    if (style.capture == from) style.capture = to;
    if (style.second && style.second->frame == from) style.second->frame = to;
}

// When both names are keys, the entry that already had the new name stays.
std::map<std::string, FrameStyle> renamedFrames(const std::map<std::string, FrameStyle>& frames,
                                                const std::string& from, const std::string& to) {
    std::map<std::string, FrameStyle> out;
    for (const auto& [key, style] : frames) {
        FrameStyle s = style;
        restyle(s, from, to);
        if (key == from) {
            // Leaves an existing entry alone: renaming b to a meets a first, so b's style is
            // dropped here.
            out.emplace(to, std::move(s));
        } else {
            // Overwrites on purpose: renaming a to b puts a's style under b first, and b's own
            // style must then replace it.
            out.insert_or_assign(key, std::move(s));
        }
    }
    return out;
}

void renamePanoramas(std::vector<Panorama>& panoramas, const std::string& from, const std::string& to) {
    for (Panorama& p : panoramas) renameIn(p.frames, from, to);
}

void collect(std::set<std::string>& names, const std::vector<Panorama>& panoramas) {
    for (const Panorama& p : panoramas) names.insert(p.frames.begin(), p.frames.end());
}

}  // namespace

// A name that appears only as a capture or as a second device's frame is left out.
std::set<std::string> Template::listingNames() const {
    std::set<std::string> names;
    for (const auto& [key, style] : frames) names.insert(key);
    if (order) names.insert(order->begin(), order->end());
    collect(names, panoramas);
    for (const auto& [key, entry] : devices) {
        if (entry.order) names.insert(entry.order->begin(), entry.order->end());
        if (entry.frames) {
            for (const auto& [f, style] : *entry.frames) names.insert(f);
        }
        if (entry.panoramas) collect(names, *entry.panoramas);
    }
    return names;
}

Template Template::renamingFrame(const std::string& from, const std::string& to) const {
    if (from == to) return *this;
    Template t = *this;
    t.frames = renamedFrames(frames, from, to);
    if (t.order) renameIn(*t.order, from, to);
    renamePanoramas(t.panoramas, from, to);
    restyle(t.defaults, from, to);
    for (auto& [key, entry] : t.devices) {
        if (entry.order) renameIn(*entry.order, from, to);
        if (entry.defaults) restyle(*entry.defaults, from, to);
        if (entry.frames) entry.frames = renamedFrames(*entry.frames, from, to);
        if (entry.panoramas) renamePanoramas(*entry.panoramas, from, to);
    }
    return t;
}

}  // namespace veltrix
