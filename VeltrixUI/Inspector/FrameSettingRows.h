#pragma once
// The frame inspector's form as values: the override notice and the
// Layout, Caption, Device and Background sections, each a list of rows
// computed from the template, the frame, the editing and preview devices,
// the shown set's frames and the pose lists. A row says what it shows (set
// or inherited, value text, help), how its control looks (kind, items,
// shown value) and what a change or a reset writes: the templates to assign
// to the document, in order (two for "Shows" and its reset).

#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/Inspector/FrameScope.h"
#include "VeltrixUI/Inspector/SliderSteps.h"
#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"
#include "VeltrixUI/Inspector/UnitFormat.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix::ui {

struct FrameSettingsInputs {
    TemplateInspectorInputs::FrameSettings settings;
    std::vector<std::string> poses;
    std::vector<std::string> libraryPoses;
    std::vector<std::string> builtInPoses;
    std::function<std::optional<PoseLibrary::Source>(const std::string&)> poseSource;

    FrameScope scope() const { return {settings.frame, settings.device}; }
};

// A choice's text, a slider's or stepper's number, a switch, a picked colour.
using RowInput = std::variant<QString, double, bool, QColor>;
using TemplateWrites = std::vector<Template>;

struct FrameRow {
    enum class Control { choice, symbols, menu, headline, line, slider, colour, toggle, stepper };
    struct Item {
        QString label;
        QString value;
        QString symbol{};
        // A section heading of the pose menu; chooses nothing.
        bool heading = false;
        bool operator==(const Item&) const = default;
    };

    // Stable within a section: "layout", "headline:de", "stop:2".
    QString key;
    QString title;
    // False for the background's block rows: no set state, help or reset.
    bool setting = true;
    bool isSet = false;
    QString value;
    std::optional<double> fraction;
    QString help;
    bool stacked = false;

    Control control = Control::choice;
    std::vector<Item> items;
    // The chosen value, or the text a field or colour shows.
    QString shown;
    double number = 0;
    ValueRange range;
    double step = 1;
    std::optional<UnitFormat> format;
    bool on = false;
    // Under the pose menu: where a library pose goes on save.
    QString note;

    std::function<TemplateWrites(const Template&, const RowInput&)> change;
    std::function<TemplateWrites(const Template&)> reset;

    // A number typed into the row's field, as the slider field keeps it.
    std::optional<double> typed(const QString& text) const;
    // What a rebuild compares: same key, title, control and items.
    bool sameShape(const FrameRow& other) const;
};

struct FrameSection {
    QString title;
    std::vector<FrameRow> rows;
    bool sameShape(const FrameSection& other) const;
    const FrameRow* row(const QString& key) const;
};

struct FrameSettings {
    // "<device> has its own settings for this frame. …", editing every device only.
    std::optional<QString> notice;
    // Layout, Caption, Device (not for layout none), Background.
    std::vector<FrameSection> sections;

    static FrameSettings of(const Template& in, const FrameSettingsInputs& inputs);
    const FrameSection* section(const QString& title) const;
    // The help's JSON line number: to 0.0001, then six decimals, in the
    // process locale without grouping.
    static QString jsonNumber(double value);
};

}  // namespace veltrix::ui
