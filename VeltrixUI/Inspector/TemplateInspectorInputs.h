#pragma once
// What the template inspector hands the frame header and the frame
// inspector for the selected frame, or none, when it shows the placeholder
// "No Frame Selected" (no document, else no selected frame).

#include "VeltrixKit/Project/Project.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct RenderedFrame;
struct Template;
}  // namespace veltrix

namespace veltrix::ui {

class TemplateEditorModel;

struct TemplateInspectorInputs {
    struct Header {
        // The first rendered frame of that name's position; none before a render has it.
        std::optional<int> position;
        std::string frame;
        std::string shows;
        bool thisDeviceOnly = false;
        std::string device;
        std::optional<std::string> panorama;
        bool operator==(const Header&) const = default;
    };
    struct FrameSettings {
        std::string frame;
        // None sends edits to every device; a device to its override.
        std::optional<std::string> device;
        // Always the shown device.
        std::string previewDevice;
        // The source set's frame names in the working copy; empty without it.
        std::vector<std::string> setFrames;
        bool operator==(const FrameSettings&) const = default;
    };
    // What the editor shows, as the inspector reads it.
    struct Editor {
        const Template* document = nullptr;
        std::optional<std::string> selectedFrame;
        const std::vector<RenderedFrame>* preview = nullptr;
        std::string device;
        bool thisDeviceOnly = false;
        std::optional<std::string> panorama;
        std::string setName;
    };

    Header header;
    FrameSettings frameSettings;

    static std::optional<TemplateInspectorInputs> of(const Editor& editor, const std::optional<Project>& working);
    // The editor model's, with its rendered listing and selected panorama.
    static std::optional<TemplateInspectorInputs> of(const TemplateEditorModel& model);
    bool operator==(const TemplateInspectorInputs&) const = default;
};

}  // namespace veltrix::ui
