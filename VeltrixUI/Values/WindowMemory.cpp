/*
 * Writes a window's memory to compact JSON, reads it back, and cuts it down to what the project
 * still holds. Encoding and decoding use the same key names, so a key changed on one side must
 * change on the other. Decoding does not look at the project or limit heights; that is the work of
 * kept, which runs on an already decoded memory and leaves it unchanged.
 */
#include "VeltrixUI/Values/WindowMemory.h"

#include "VeltrixKit/Core/JsonCoding.h"

#include <algorithm>

namespace veltrix::ui {
namespace {

using TemplateView = WindowMemory::TemplateView;

json::Node encodeView(const TemplateView& view) {
    json::Node node = json::Node::object();
    node.set("set", view.set);
    node.set("device", view.device);
    node.set("locale", view.locale);
    node.set("appearance", encode(view.appearance));
    json::encodeOptional(node, "frame", view.frame);
    json::encodeOptional(node, "zoom", view.zoom);
    node.set("whole", view.whole);
    return node;
}

// A failure in one view is not caught here but in decoded, so it discards the whole memory and not
// just this view.
TemplateView decodeView(const json::Value& value) {
    TemplateView view;
    view.set = value.required("set").string();
    view.device = value.required("device").string();
    view.locale = value.required("locale").string();
    decode(value.required("appearance"), view.appearance);
    json::decodeOptional(value, "frame", view.frame);
    json::decodeOptional(value, "zoom", view.zoom);
    view.whole = value.required("whole").boolean();
    return view;
}

}  // namespace

std::optional<QByteArray> WindowMemory::encoded() const {
    json::Node chosen = json::Node::object();
    for (const auto& [set, cells] : selection) {
        // Skipped so that the stored form has no empty lists; a set without an entry reads back as
        // nothing selected.
        if (cells.empty()) continue;
        json::Node ids = json::Node::array();
        for (const std::string& cell : cells) ids.push(cell);
        chosen.set(set, std::move(ids));
    }
    json::Node heights = json::Node::object();
    for (const auto& [key, height] : tileHeight) heights.set(key, height);
    json::Node views = json::Node::object();
    for (const auto& [name, view] : templates) views.set(name, encodeView(view));
    json::Node node = json::Node::object();
    node.set("selection", std::move(chosen));
    node.set("tileHeight", std::move(heights));
    node.set("templates", std::move(views));
    json::encodeOptional(node, "captureDetailsOpen", captureDetailsOpen);
    try {
        return json::write(node, {.pretty = false, .sortKeys = false});
    } catch (const json::EncodingError&) {
        return std::nullopt;
    }
}

std::optional<WindowMemory> WindowMemory::decoded(const QByteArray& bytes) {
    try {
        const json::Value root = json::Value::parse(bytes);
        WindowMemory memory;
        // The entry for a set is made by its first id, so an empty list in the bytes leaves no
        // entry.
        for (const auto& [set, ids] : root.required("selection").members())
            for (const json::Value& id : ids.array()) memory.selection[set].insert(id.string());
        for (const auto& [key, height] : root.required("tileHeight").members())
            memory.tileHeight[key] = height.number();
        for (const auto& [name, view] : root.required("templates").members())
            memory.templates.emplace(name, decodeView(view));
        json::decodeOptional(root, "captureDetailsOpen", memory.captureDetailsOpen);
        return memory;
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

WindowMemory::Kept WindowMemory::kept(const std::map<std::string, std::set<std::string>>& cellsBySet) const {
    Kept kept;
    for (const auto& [set, ids] : selection) {
        const auto cells = cellsBySet.find(set);
        if (cells == cellsBySet.end()) continue;
        // Made before the ids are checked: a set that still exists gets an entry even if none of
        // its cells survive, while a vanished set gets none.
        std::set<std::string>& still = kept.selection[set];
        for (const std::string& id : ids)
            if (cells->second.contains(id)) still.insert(id);
    }
    // A key is either a set's name or starts with "export:", and only the first kind is checked
    // against the project. A height of 900 comes back as 480, one of 50 as 120.
    for (const auto& [key, height] : tileHeight)
        if (cellsBySet.contains(key) || key.starts_with(exportPrefix))
            kept.tileHeight[key] = std::clamp(height, smallestTile, largestTile);
    return kept;
}

}  // namespace veltrix::ui
