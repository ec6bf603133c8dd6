/*
 * Turns a template, a scope and a preview device into the inspector's sections of rows, each row
 * carrying what it shows and the functions that write it. `FrameSettings::of` makes one RowBuild,
 * which resolves the style once, and asks it for the sections in display order. Shown values come
 * from the style resolved for the preview device, while the set mark and the place of a write go
 * by the scope. A row's functions keep copies of what they need, are handed the template at the
 * time of the write and give back whole new templates.
 */
#include "VeltrixUI/Inspector/FrameSettingRows.h"

#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Render/Templates/StyleFields.h"
#include "VeltrixUI/Inspector/InheritedFrom.h"
#include "VeltrixUI/Support/HexColors.h"
#include "VeltrixUI/TemplateDesign/FrameHeaderShows.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

namespace {

using Control = FrameRow::Control;
using Item = FrameRow::Item;
using Setting = InheritedFrom::Setting;

// The context is part of the key a translation is found by, so the QT_TRANSLATE_NOOP marks further
// down have to name the same one.
QString rowText(const char* text) { return QCoreApplication::translate("FrameInspector", text); }
QString rowQs(const std::string& text) { return QString::fromStdString(text); }
std::string rowSs(const QString& text) { return text.toStdString(); }

// An input holds one of several types. Each of these readers gives a neutral value when it meets
// another type (empty text, 0 or false), where std::get would throw.
QString textOf(const RowInput& input) {
    const QString* text = std::get_if<QString>(&input);
    return text ? *text : QString();
}
double numberOf(const RowInput& input) {
    const double* number = std::get_if<double>(&input);
    return number ? *number : 0;
}
bool flagOf(const RowInput& input) {
    const bool* flag = std::get_if<bool>(&input);
    return flag && *flag;
}
// Gives the hex text that a style stores; an input that is not a colour counts as black.
QString colourOf(const RowInput& input) {
    const QColor* colour = std::get_if<QColor>(&input);
    return HexColors::hex(colour ? *colour : QColor(Qt::black));
}

// raw and named are each other's inverse over one table: raw gives the text that stands for an
// enum value in a row's items, and named turns the text that comes back into the enum. What is not
// in the table gives empty text or none.
template <class Enum, std::size_t N>
QString raw(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [e, text] : table)
        if (e == value) return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return {};
}
template <class Enum, std::size_t N>
std::optional<Enum> named(const std::array<std::pair<Enum, std::string_view>, N>& table, const QString& value) {
    for (const auto& [e, text] : table)
        if (value == QString::fromUtf8(text.data(), qsizetype(text.size()))) return e;
    return std::nullopt;
}

template <class Field>
QString rowKey(const Field& field) {
    return QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
}
// Reads `field.control` without a test, so only a field that has one may be passed; formatOf needs
// the same.
template <class Field>
ValueRange rangeOf(const Field& field) {
    return {field.control->low, field.control->high};
}
template <class Field>
UnitFormat formatOf(const Field& field) {
    // Percent and count both leave the switch and share the percent format, with the number of
    // digits the field names.
    switch (field.control->unit) {
    case FieldControl::Unit::times: return UnitFormat::times();
    case FieldControl::Unit::degrees: return UnitFormat::degrees();
    case FieldControl::Unit::percent:
    case FieldControl::Unit::count: break;
    }
    return UnitFormat(UnitFormat::Unit::percent, field.control->digits);
}

// These texts are the kind row's item values, its shown value and what its write compares the
// input with, so all three have to use the same constants.
const QString kindColour = QStringLiteral("colour");
const QString kindGradient = QStringLiteral("gradient");
const QString kindImage = QStringLiteral("image");

// Whatever is neither a gradient nor an image counts as a colour.
QString kindOf(const Background& background) {
    if (std::holds_alternative<Background::Gradient>(background.value)) return kindGradient;
    if (std::holds_alternative<Background::Image>(background.value)) return kindImage;
    return kindColour;
}

// What a write needs, kept by value in the row's actions.
struct Where {
    FrameScope scope;
    // Serves only to resolve a style; where a write goes is decided by the scope alone.
    std::string preview;
    std::vector<std::string> setFrames;

    ResolvedStyle resolvedIn(const Template& t) const { return t.style(scope.frame, preview); }
    // Asks for the frame after the capture now resolved, with the frame's own name standing in
    // when there is no capture. The second device row and the layout write both use this, so the
    // name shown while none is stored is the one that choosing the layout would store.
    std::string defaultSecond(const Template& t) const {
        return Template::nextFrame(resolvedIn(t).capture.value_or(scope.frame), setFrames);
    }
};

// Everything a row is built from; writes read the template they are handed,
// so a change works from the values as they are then.
struct RowBuild {
    // These are references, so the builder must not outlive the template and inputs it was given.
    // The rows do outlive the builder, which is why their functions copy the scope and whatever
    // else they need and do not capture `this`.
    const Template& in;
    const FrameSettingsInputs& inputs;
    // Members are initialised in the order they are declared: `own` is read through the scope, so
    // the scope has to stand above it.
    FrameScope scope;
    // The frame as it resolves for the preview device. `own` is only what the scope itself stores,
    // and it is empty when the scope has no entry for the frame.
    ResolvedStyle resolved;
    FrameStyle own;

    RowBuild(const Template& in, const FrameSettingsInputs& inputs)
        : in(in),
          inputs(inputs),
          scope(inputs.scope()),
          resolved(in.style(inputs.settings.frame, inputs.settings.previewDevice)),
          own(scope.style(in)) {}

    Where where() const { return {scope, inputs.settings.previewDevice, inputs.settings.setFrames}; }

    // A setting row: set state and help from the scope's style and the cascade.
    FrameRow row(QString key, QString title, Setting setting, QString value,
                 std::optional<double> fraction = {}) const {
        FrameRow r;
        r.key = std::move(key);
        r.title = std::move(title);
        // Set means stored in this very scope. A value that comes from elsewhere in the cascade is
        // shown in the row but not marked.
        r.isSet = InheritedFrom::sets(setting, own);
        r.value = std::move(value);
        r.fraction = fraction;
        r.help = InheritedFrom::source(scope.frame, scope.device, inputs.settings.previewDevice, in, r.isSet,
                                       InheritedFrom::test(setting));
        // The help has up to three parts: where the value comes from, then a colon and the value,
        // then on a new line the number as the template's JSON has it. A fraction of one half
        // gives "0.5 in the template's JSON" there. A row with an empty value, such as a headline
        // not yet written, goes without the second part.
        if (!r.value.isEmpty()) r.help += QStringLiteral(": ") + r.value;
        if (r.fraction)
            r.help +=
                QStringLiteral("\n") + FrameSettings::jsonNumber(*r.fraction) + rowText(" in the template's JSON");
        return r;
    }

    // Writes that change the scope's style.
    template <class Edit>
    std::function<TemplateWrites(const Template&)> styleEdit(Edit edit) const {
        // The style is read from the template handed in and not taken from `own`, so an edit made
        // since the row was built is kept.
        return [scope = scope, edit](const Template& t) {
            FrameStyle s = scope.style(t);
            edit(s);
            return TemplateWrites{scope.withStyle(t, s)};
        };
    }
    // The same one level down. When the edit empties the caption, withCaption drops it, and
    // withStyle then drops a style that has nothing left. Resetting the only value a frame sets
    // therefore removes the frame's entry from the scope's map.
    template <class Edit>
    std::function<TemplateWrites(const Template&)> captionEdit(Edit edit) const {
        return [scope = scope, edit](const Template& t) {
            CaptionStyle c = scope.caption(t);
            edit(c);
            return TemplateWrites{scope.withCaption(t, c)};
        };
    }
    template <class Edit>
    std::function<TemplateWrites(const Template&)> deviceEdit(Edit edit) const {
        return [scope = scope, edit](const Template& t) {
            DeviceStyle d = scope.deviceStyle(t);
            edit(d);
            return TemplateWrites{scope.withDeviceStyle(t, d)};
        };
    }

    // Both functions of the row come from the one `write`: a number sets the member, none clears
    // it. Only a percent format passes its value on as the fraction, so a row in degrees or times
    // has no JSON number in its help.
    template <class Style>
    FrameRow slider(QString key, QString title, Setting setting, double value, ValueRange range, double step,
                    UnitFormat format,
                    std::function<TemplateWrites(const Template&, std::optional<double>)> write) const {
        const bool percent = format.unit == UnitFormat::Unit::percent;
        FrameRow r = row(std::move(key), std::move(title), setting, format.format(value),
                         percent ? std::optional<double>(value) : std::nullopt);
        r.control = Control::slider;
        r.number = value;
        r.range = range;
        r.step = step;
        r.format = format;
        r.change = [write](const Template& t, const RowInput& input) { return write(t, numberOf(input)); };
        r.reset = [write](const Template& t) { return write(t, std::nullopt); };
        return r;
    }

    // A number in the resolved caption can still be none, so the value shown comes from
    // StyleFields::drawn. The write changes the member in the scope's caption as it is at that
    // time, leaving the rest of that caption alone.
    FrameRow captionSlider(QString title, Setting setting, NumberMember<CaptionStyle> member) const {
        const auto& field = StyleFields::row(member);
        const double value = StyleFields::drawn(resolved.caption, member);
        return slider<CaptionStyle>(
            rowKey(field), std::move(title), setting, value, rangeOf(field), field.control->step, formatOf(field),
            [scope = scope, member](const Template& t, std::optional<double> v) {
                return TemplateWrites{scope.withCaption(t, Members::with(scope.caption(t), member, v))};
            });
    }

    // Takes the value from its caller, since the resolved style gives these numbers directly and
    // not as optional members.
    FrameRow deviceSlider(QString title, Setting setting, NumberMember<DeviceStyle> member, double value) const {
        const auto& field = StyleFields::row(member);
        return slider<DeviceStyle>(
            rowKey(field), std::move(title), setting, value, rangeOf(field), field.control->step, formatOf(field),
            [scope = scope, member](const Template& t, std::optional<double> v) {
                return TemplateWrites{scope.withDeviceStyle(t, Members::with(scope.deviceStyle(t), member, v))};
            });
    }

    // Across and down are two rows over one stored pair, so they share a Setting and are marked as
    // set together. `axis` has to be 0 for across or 1 for down, because it is also the index into
    // the pair.
    FrameRow offsetSlider(QString title, int axis) const {
        const double value = axis == 0 ? resolved.offsetX : resolved.offsetY;
        const auto preview = inputs.settings.previewDevice;
        const auto& field = StyleFields::row(&DeviceStyle::offset);
        return slider<DeviceStyle>(axis == 0 ? QStringLiteral("across") : QStringLiteral("down"), std::move(title),
                                   Setting::offset, value, rangeOf(field), field.control->step, formatOf(field),
                                   [scope = scope, preview, axis](const Template& t, std::optional<double> v) {
                                       DeviceStyle d = scope.deviceStyle(t);
                                       if (v) {
                                           // The other half of the pair comes from the resolved
                                           // style, so the device does not jump along the axis
                                           // that was left alone. With 0.1 across and 0.2 down in
                                           // effect, moving down to 0.3 stores {0.1, 0.3}, even
                                           // when the scope held no offset before.
                                           const ResolvedStyle r = t.style(scope.frame, preview);
                                           std::vector<double> pair{r.offsetX, r.offsetY};
                                           pair[std::size_t(axis)] = *v;
                                           d.offset = pair;
                                       } else {
                                           // Clears the whole pair, so a reset on either row
                                           // resets both.
                                           d.offset.reset();
                                       }
                                       return TemplateWrites{scope.withDeviceStyle(t, d)};
                                   });
    }

    FrameSection layout() const;
    FrameSection caption() const;
    FrameSection device() const;
    FrameSection background() const;
};

// Gives one to three rows. The layout is there in any case, the second device only for the
// two-device layout, and what the frame shows for every layout but none.
FrameSection RowBuild::layout() const {
    FrameSection section{rowText("Layout"), {}};
    static constexpr std::array<std::pair<Layout, const char*>, 4> labels{
        {{Layout::centered, "Centred"}, {Layout::bleed, "Bleed"}, {Layout::twoDevices, "Two"}, {Layout::none, "None"}}};
    static_assert(rowsCoverInOrder(labels), "every layout has its label, in order");
    FrameRow choice;
    QString label;
    std::vector<Item> items;
    for (const auto& [layout, text] : labels) {
        // The label is for reading; the raw value beside it is what the write below looks up
        // again.
        items.push_back({QString::fromLatin1(text), raw(layoutRawValues, layout)});
        if (layout == resolved.layout) label = QString::fromLatin1(text);
    }
    choice = row(QStringLiteral("layout"), rowText("Layout"), Setting::layout, label);
    choice.items = std::move(items);
    choice.shown = raw(layoutRawValues, resolved.layout);
    choice.change = [this_ = where()](const Template& t, const RowInput& input) {
        const auto layout = named(layoutRawValues, textOf(input));
        // A text that names no layout gives no template to write.
        if (!layout) return TemplateWrites{};
        FrameStyle s = this_.scope.style(t);
        s.layout = *layout;
        // Choosing two devices also stores a second one when none is resolved, so the new layout
        // has a frame to put there. One that is already resolved, even if inherited, is left where
        // it is.
        if (*layout == Layout::twoDevices && !this_.resolvedIn(t).second)
            s.second = SecondDevice{this_.defaultSecond(t)};
        return TemplateWrites{this_.scope.withStyle(t, s)};
    };
    // The second device goes with the layout, because choosing two devices may have stored it in
    // this scope.
    choice.reset = styleEdit([](FrameStyle& s) {
        s.layout.reset();
        s.second.reset();
    });
    section.rows.push_back(std::move(choice));

    if (resolved.layout == Layout::twoDevices) {
        const std::string shownName = resolved.second ? resolved.second->frame : where().defaultSecond(in);
        FrameRow second = row(QStringLiteral("second"), rowText("Second device"), Setting::second, rowQs(shownName));
        second.control = Control::menu;
        for (const std::string& name : inputs.settings.setFrames) second.items.push_back({rowQs(name), rowQs(name)});
        const auto& frames = inputs.settings.setFrames;
        // A name that is not among the set's frames gets an item of its own, so the menu can still
        // show the current choice.
        if (std::find(frames.begin(), frames.end(), shownName) == frames.end())
            second.items.push_back({rowQs(shownName), rowQs(shownName)});
        second.shown = rowQs(shownName);
        second.change = [this_ = where()](const Template& t, const RowInput& input) {
            const ResolvedStyle r = this_.resolvedIn(t);
            SecondDevice device{rowSs(textOf(input))};
            // The second device is stored as a whole. Its pose, scale and offset are carried over
            // from the resolved one, or picking another frame would lose them.
            if (r.second) {
                device.pose = r.second->pose;
                device.scale = r.second->scale;
                device.offset = r.second->offset;
            }
            FrameStyle s = this_.scope.style(t);
            s.second = device;
            return TemplateWrites{this_.scope.withStyle(t, s)};
        };
        second.reset = styleEdit([](FrameStyle& s) { s.second.reset(); });
        section.rows.push_back(std::move(second));
    }

    if (resolved.layout != Layout::none) {
        // One row over two members, the capture and the screen. An item value that starts with
        // "image:" stands for a screen, a bare name for a capture.
        FrameRow shows = row(QStringLiteral("shows"), rowText("Shows"), Setting::captureAndScreen,
                             rowQs(frameHeaderShows(resolved, scope.frame)));
        shows.control = Control::menu;
        for (const std::string& name : inputs.settings.setFrames)
            shows.items.push_back({QStringLiteral("capture ") + rowQs(name), rowQs(name)});
        // The one image offered is the one in use now; the menu has no others to pick from.
        if (resolved.screen)
            shows.items.push_back({QStringLiteral("image ") + rowQs(*resolved.screen),
                                   QStringLiteral("image:") + rowQs(*resolved.screen)});
        // The screen goes before the capture when both are there, and both can be: choosing the
        // image leaves the capture as it was.
        shows.shown = resolved.screen ? QStringLiteral("image:") + rowQs(*resolved.screen)
                                      : rowQs(resolved.capture.value_or(scope.frame));
        shows.change = [scope = scope](const Template& t, const RowInput& input) {
            const QString value = textOf(input);
            FrameStyle s = scope.style(t);
            // The prefix is six characters long, so "image:../a.png" stores "../a.png".
            if (value.startsWith(QStringLiteral("image:"))) {
                s.screen = rowSs(value.mid(6));
                return TemplateWrites{scope.withStyle(t, s)};
            }
            // Two templates come back, in order. The first has the new capture and the second also
            // drops the screen. The second is built on the first and so holds both changes, which
            // makes it the one that has to be written last.
            s.capture = rowSs(value);
            const Template first = scope.withStyle(t, s);
            FrameStyle then = scope.style(first);
            then.screen.reset();
            return TemplateWrites{first, scope.withStyle(first, then)};
        };
        // Clears in the same order as a chosen capture is written, the capture first and then the
        // screen, again as two templates.
        shows.reset = [scope = scope](const Template& t) {
            FrameStyle s = scope.style(t);
            s.capture.reset();
            const Template first = scope.withStyle(t, s);
            FrameStyle then = scope.style(first);
            then.screen.reset();
            return TemplateWrites{first, scope.withStyle(first, then)};
        };
        section.rows.push_back(std::move(shows));
    }
    return section;
}

FrameSection RowBuild::caption() const {
    FrameSection section{rowText("Caption"), {}};
    const CaptionStyle& rc = resolved.caption;
    std::vector<std::string> locales;
    // One row for each language of the resolved headline. With no headline at all, a single empty
    // "en" row gives a place to type the first one.
    if (rc.headline)
        for (const auto& [locale, text] : *rc.headline) locales.push_back(locale);  // a map: plain string order
    else
        locales.push_back("en");
    for (const std::string& locale : locales) {
        QString text;
        if (rc.headline)
            if (auto found = rc.headline->find(locale); found != rc.headline->end()) text = rowQs(found->second);
        // The language is part of the key, because a section can hold several headline rows and a
        // lookup by key gives the first match.
        FrameRow r = row(QStringLiteral("headline:") + rowQs(locale), QStringLiteral("Headline · ") + rowQs(locale),
                         Setting::headline, text);
        r.stacked = true;
        r.control = Control::headline;
        r.shown = text;
        r.change = [this_ = where(), locale](const Template& t, const RowInput& input) {
            // The headline is stored as one map of all languages, so the write starts from the
            // resolved map and changes one entry. With en and de inherited, editing de in a
            // device's scope stores the new de there with en unchanged beside it.
            LocalizedText map = this_.resolvedIn(t).caption.headline.value_or(LocalizedText{});
            // A pasted line break at the end is no part of the headline.
            QString text = textOf(input);
            // Works from the end, one character a round: a text ending in a carriage return and a
            // line feed takes two rounds. Breaks inside the text stay.
            while (text.endsWith(u'\n') || text.endsWith(u'\r') || text.endsWith(QChar::LineSeparator) ||
                   text.endsWith(QChar::ParagraphSeparator))
                text.chop(1);
            map[locale] = rowSs(text);
            CaptionStyle c = this_.scope.caption(t);
            c.headline = std::move(map);
            return TemplateWrites{this_.scope.withCaption(t, c)};
        };
        // Removes the scope's headline in all its languages, not just the one of this row.
        r.reset = captionEdit([](CaptionStyle& c) { c.headline.reset(); });
        section.rows.push_back(std::move(r));
    }

    {
        // QT_TRANSLATE_NOOP only marks the labels for extraction, which lets the table stay
        // constexpr; rowText translates them when the items are made.
        static constexpr std::array<std::pair<CaptionPosition, const char*>, 3> labels{
            {{CaptionPosition::top, QT_TRANSLATE_NOOP("FrameInspector", "Top")},
             {CaptionPosition::bottom, QT_TRANSLATE_NOOP("FrameInspector", "Bottom")},
             {CaptionPosition::center, QT_TRANSLATE_NOOP("FrameInspector", "Centre")}}};
        static_assert(rowsCoverInOrder(labels), "every caption position has its label, in order");
        const CaptionPosition position = StyleFields::drawn(rc, &CaptionStyle::position);
        QString label;
        std::vector<Item> items;
        for (const auto& [p, text] : labels) {
            items.push_back({rowText(text), raw(captionPositionRawValues, p)});
            if (p == position) label = rowText(text);
        }
        FrameRow r = row(QStringLiteral("position"), rowText("Position"), Setting::position, label);
        r.items = std::move(items);
        r.shown = raw(captionPositionRawValues, position);
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            CaptionStyle c = scope.caption(t);
            // A text that names no position gives none and so clears the position, as a reset
            // does. The layout row differs: there such a text writes nothing.
            c.position = named(captionPositionRawValues, textOf(input));
            return TemplateWrites{scope.withCaption(t, c)};
        };
        r.reset = captionEdit([](CaptionStyle& c) { c.position.reset(); });
        section.rows.push_back(std::move(r));
    }
    {
        const TextAlignment align = StyleFields::drawn(rc, &CaptionStyle::align);
        FrameRow r = row(QStringLiteral("align"), rowText("Align"), Setting::align, raw(textAlignmentRawValues, align));
        r.control = Control::symbols;
        // The middle texts have to match textAlignmentRawValues, and no static_assert ties them to
        // it. One that differs would come back from `named` as none and clear the alignment.
        r.items = {{rowText("Left"), QStringLiteral("left"), QStringLiteral("text.alignleft")},
                   {rowText("Centre"), QStringLiteral("center"), QStringLiteral("text.aligncenter")},
                   {rowText("Right"), QStringLiteral("right"), QStringLiteral("text.alignright")}};
        r.shown = raw(textAlignmentRawValues, align);
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            CaptionStyle c = scope.caption(t);
            c.align = named(textAlignmentRawValues, textOf(input));
            return TemplateWrites{scope.withCaption(t, c)};
        };
        r.reset = captionEdit([](CaptionStyle& c) { c.align.reset(); });
        section.rows.push_back(std::move(r));
    }
    // The Setting and the member pointer of a slider have to stand for the same value: the first
    // decides the set mark and the help, the second what is shown and written, along with the key,
    // range and step.
    section.rows.push_back(captionSlider(rowText("Type size"), Setting::headlineSize, &CaptionStyle::headlineSize));
    section.rows.push_back(captionSlider(rowText("Width"), Setting::width, &CaptionStyle::width));
    section.rows.push_back(captionSlider(rowText("From edge"), Setting::inset, &CaptionStyle::inset));
    section.rows.push_back(captionSlider(rowText("Line height"), Setting::lineHeight, &CaptionStyle::lineHeight));
    {
        const QString colour = rowQs(StyleFields::drawn(rc, &CaptionStyle::color));
        FrameRow r = row(QStringLiteral("color"), rowText("Colour"), Setting::color, colour);
        r.control = Control::colour;
        r.shown = colour;
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            CaptionStyle c = scope.caption(t);
            c.color = rowSs(colourOf(input));
            return TemplateWrites{scope.withCaption(t, c)};
        };
        r.reset = captionEdit([](CaptionStyle& c) { c.color.reset(); });
        section.rows.push_back(std::move(r));
    }
    {
        const QString font = rowQs(StyleFields::drawn(rc, &CaptionStyle::font));
        FrameRow r = row(QStringLiteral("font"), rowText("Font"), Setting::font, font);
        r.control = Control::line;
        r.shown = font;
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            CaptionStyle c = scope.caption(t);
            c.font = rowSs(textOf(input));
            return TemplateWrites{scope.withCaption(t, c)};
        };
        r.reset = captionEdit([](CaptionStyle& c) { c.font.reset(); });
        section.rows.push_back(std::move(r));
    }
    {
        const bool on = StyleFields::drawn(rc, &CaptionStyle::balance);
        FrameRow r = row(QStringLiteral("balance"), rowText("Balance lines"), Setting::balance,
                         on ? QStringLiteral("on") : QStringLiteral("off"));
        r.control = Control::toggle;
        r.on = on;
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            CaptionStyle c = scope.caption(t);
            // Switching off stores false and does not remove the value; only the reset lets an
            // inherited one through again.
            c.balance = flagOf(input);
            return TemplateWrites{scope.withCaption(t, c)};
        };
        r.reset = captionEdit([](CaptionStyle& c) { c.balance.reset(); });
        section.rows.push_back(std::move(r));
    }
    return section;
}

FrameSection RowBuild::device() const {
    FrameSection section{rowText("Device"), {}};
    {
        const QString pose = rowQs(resolved.pose.value_or(""));
        FrameRow r = row(QStringLiteral("pose"), rowText("Pose"), Setting::pose, pose);
        r.control = Control::menu;
        // Adds one titled group of poses, or nothing, not even the title, when the group has none.
        // The last `true` marks the title's item, whose value stays empty.
        const auto add = [&](const char* heading, const std::vector<std::string>& names) {
            if (names.empty()) return;
            r.items.push_back({rowText(heading), QString(), QString(), true});
            for (const std::string& name : names) r.items.push_back({rowQs(name), rowQs(name)});
        };
        add(QT_TRANSLATE_NOOP("FrameInspector", "This Project"), inputs.poses);
        add(QT_TRANSLATE_NOOP("FrameInspector", "My Library"), inputs.libraryPoses);
        add(QT_TRANSLATE_NOOP("FrameInspector", "Built In"), inputs.builtInPoses);
        if (resolved.pose) {
            // poseSource may be an unset function, which counts as no known source. A pose without
            // a source gets an item of its own, so the current choice is still in the menu.
            const auto source = inputs.poseSource ? inputs.poseSource(*resolved.pose) : std::nullopt;
            if (!source) r.items.push_back({pose, pose});
            // An optional that holds nothing is unequal to any source, so this needs no test of
            // its own.
            if (source == PoseLibrary::Source::library) r.note = rowText("From My Library: copied in on save.");
        }
        r.shown = pose;
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            DeviceStyle d = scope.deviceStyle(t);
            d.pose = rowSs(textOf(input));
            return TemplateWrites{scope.withDeviceStyle(t, d)};
        };
        r.reset = deviceEdit([](DeviceStyle& d) { d.pose.reset(); });
        section.rows.push_back(std::move(r));
    }
    section.rows.push_back(deviceSlider(rowText("Size"), Setting::scale, &DeviceStyle::scale, resolved.scale));
    section.rows.push_back(offsetSlider(rowText("Move across"), 0));
    section.rows.push_back(offsetSlider(rowText("Move down"), 1));
    section.rows.push_back(
        deviceSlider(rowText("Rotation"), Setting::rotation, &DeviceStyle::rotation, resolved.rotation));
    {
        FrameRow r = row(QStringLiteral("mirror"), rowText("Mirror"), Setting::mirror,
                         resolved.mirror ? QStringLiteral("on") : QStringLiteral("off"));
        r.control = Control::toggle;
        r.on = resolved.mirror;
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            DeviceStyle d = scope.deviceStyle(t);
            // As with the caption's balance, false is a stored value here and can override an
            // inherited true.
            d.mirror = flagOf(input);
            return TemplateWrites{scope.withDeviceStyle(t, d)};
        };
        r.reset = deviceEdit([](DeviceStyle& d) { d.mirror.reset(); });
        section.rows.push_back(std::move(r));
    }
    {
        FrameRow r = row(QStringLiteral("layer"), rowText("Layer"), Setting::layer, QString::number(resolved.layer));
        r.control = Control::stepper;
        r.number = double(resolved.layer);
        const auto& field = StyleFields::row(&DeviceStyle::layer);
        r.range = rangeOf(field);
        r.step = field.control->step;
        r.change = [scope = scope](const Template& t, const RowInput& input) {
            DeviceStyle d = scope.deviceStyle(t);
            // The layer travels as a double but is stored as a whole number. llround takes the
            // nearest, with halves going away from zero: 1.6 gives 2, and -0.5 gives -1.
            d.layer = std::llround(numberOf(input));
            return TemplateWrites{scope.withDeviceStyle(t, d)};
        };
        r.reset = deviceEdit([](DeviceStyle& d) { d.layer.reset(); });
        section.rows.push_back(std::move(r));
    }
    return section;
}

// The first row chooses the kind and is the only one here with a set mark and a reset. The rows
// after it edit the parts of the kind now resolved: the colour, the stops and angle of a gradient,
// or the path of an image.
FrameSection RowBuild::background() const {
    FrameSection section{rowText("Background"), {}};
    const Background& background = resolved.background;
    const QString kind = kindOf(background);
    FrameRow r = row(QStringLiteral("kind"), rowText("Kind"), Setting::background, kind);
    r.items = {{rowText("Colour"), kindColour}, {rowText("Gradient"), kindGradient}, {rowText("Image"), kindImage}};
    r.shown = kind;
    r.change = [scope = scope](const Template& t, const RowInput& input) {
        const QString chosen = textOf(input);
        FrameStyle s = scope.style(t);
        // Each kind starts from fixed values, with nothing carried over from the background before
        // it; a gradient gets two stops at 90 degrees.
        if (chosen == kindGradient)
            s.background = Background::gradient({"#E4E1FF", "#FFE1D2"}, 90);
        else if (chosen == kindImage)
            s.background = Background::image("../assets/background.png");
        else if (chosen == kindColour)
            s.background = Background::color("#FFFFFF");
        else
            return TemplateWrites{};
        return TemplateWrites{scope.withStyle(t, s)};
    };
    r.reset = styleEdit([](FrameStyle& s) { s.background.reset(); });
    section.rows.push_back(std::move(r));

    // Makes a write out of `make`, a function from the background as it resolves at that time to
    // the new one. Starting from the resolved background lets one part of an inherited one be
    // changed, while the scope still stores a whole background.
    const auto writing = [scope = scope](std::function<Background(const Background&)> make) {
        return [scope, make](const Template& t, const std::string& preview) {
            FrameStyle s = scope.style(t);
            s.background = make(t.style(scope.frame, preview).background);
            return TemplateWrites{scope.withStyle(t, s)};
        };
    };
    const std::string preview = inputs.settings.previewDevice;
    // Such a row edits a part of the background and is no setting of its own, so it is not made by
    // `row` and gets no set mark or help from there.
    const auto block = [](QString key, QString title, Control control) {
        FrameRow b;
        b.key = std::move(key);
        b.title = std::move(title);
        b.setting = false;
        b.control = control;
        return b;
    };
    // The resolved kind decides which rows follow, so a change of kind also changes the section's
    // shape.
    if (const auto* colour = std::get_if<Background::Color>(&background.value)) {
        FrameRow b = block(QStringLiteral("bg:colour"), rowText("Colour"), Control::colour);
        b.shown = rowQs(colour->color);
        b.change = [writing, preview](const Template& t, const RowInput& input) {
            const std::string hex = rowSs(colourOf(input));
            // `writing` only builds the function; the second pair of parentheses runs it on the
            // template handed in.
            return writing([hex](const Background&) { return Background::color(hex); })(t, preview);
        };
        section.rows.push_back(std::move(b));
    } else if (const auto* gradient = std::get_if<Background::Gradient>(&background.value)) {
        for (std::size_t k = 0; k < gradient->colors.size(); ++k) {
            // Keys and titles count from 1, while the captured k counts from 0: "stop:1" writes
            // colors[0].
            FrameRow b = block(QStringLiteral("stop:%1").arg(k + 1), rowText("Stop %1").arg(k + 1), Control::colour);
            b.shown = rowQs(gradient->colors[k]);
            b.change = [writing, preview, k](const Template& t, const RowInput& input) {
                const std::string hex = rowSs(colourOf(input));
                return writing([hex, k](const Background& now) {
                    const auto* g = std::get_if<Background::Gradient>(&now.value);
                    std::vector<std::string> colors = g ? g->colors : std::vector<std::string>{};
                    // The gradient may have fewer stops by the time of the write than when the row
                    // was built; its colours then stay as they are.
                    if (k < colors.size()) colors[k] = hex;
                    return Background::gradient(colors, g ? g->angle : 90);
                })(t, preview);
            };
            section.rows.push_back(std::move(b));
        }
        FrameRow b = block(QStringLiteral("angle"), rowText("Angle"), Control::slider);
        b.number = gradient->angle;
        b.range = {0, 360};
        b.step = 1;
        b.format = UnitFormat::degrees();
        b.change = [writing, preview](const Template& t, const RowInput& input) {
            // Only whole degrees are stored, so 44.6 becomes 45. The colours come from the
            // gradient as it is at the write, so stops changed since the row was built are kept.
            const double angle = std::round(numberOf(input));
            return writing([angle](const Background& now) {
                const auto* g = std::get_if<Background::Gradient>(&now.value);
                return Background::gradient(g ? g->colors : std::vector<std::string>{}, angle);
            })(t, preview);
        };
        section.rows.push_back(std::move(b));
    } else if (const auto* image = std::get_if<Background::Image>(&background.value)) {
        FrameRow b = block(QStringLiteral("bg:image"), rowText("Image"), Control::line);
        b.shown = rowQs(image->path);
        b.change = [writing, preview](const Template& t, const RowInput& input) {
            const std::string path = rowSs(textOf(input));
            return writing([path](const Background&) { return Background::image(path); })(t, preview);
        };
        section.rows.push_back(std::move(b));
    }
    return section;
}

}  // namespace

// Gives none for a row without a format and for a text that does not parse, so the caller can tell
// a bad entry from a number. A parsed number goes through SliderSteps::clamped with the row's
// range.
std::optional<double> FrameRow::typed(const QString& text) const {
    if (!format) return std::nullopt;
    const auto value = format->parseStrategy().parse(text);
    return value ? SliderSteps::clamped(*value, range) : std::nullopt;
}

// Compares what a row is made of and leaves out what it holds now, so rows that differ only in
// value, number, set mark or help have the same shape. Of the note, only whether there is one
// counts.
bool FrameRow::sameShape(const FrameRow& other) const {
    return key == other.key && title == other.title && control == other.control && items == other.items &&
           setting == other.setting && stacked == other.stacked && note.isEmpty() == other.note.isEmpty();
}

bool FrameSection::sameShape(const FrameSection& other) const {
    // With both ends given, std::equal is also false when the number of rows differs, as when a
    // gradient has gained a stop.
    return title == other.title && std::equal(rows.begin(), rows.end(), other.rows.begin(), other.rows.end(),
                                              [](const FrameRow& a, const FrameRow& b) { return a.sameShape(b); });
}

// The pointer leads into `rows`, so it is good only while the section lives and its rows are not
// added to or replaced. It is null when no row has the key.
const FrameRow* FrameSection::row(const QString& key) const {
    for (const FrameRow& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

FrameSettings FrameSettings::of(const Template& in, const FrameSettingsInputs& inputs) {
    const RowBuild build(in, inputs);
    FrameSettings settings;
    const auto& preview = inputs.settings.previewDevice;
    // The notice belongs to the every-device scope alone. It appears when the preview device's
    // override has an entry for this frame, because the rows then show that device's values while
    // edits go to the shared style.
    if (!inputs.settings.device) {
        const auto overrides = in.devices.find(preview);
        if (overrides != in.devices.end() && overrides->second.frames &&
            overrides->second.frames->count(inputs.settings.frame))
            settings.notice =
                rowText("%1 has its own settings for this frame. Choose %1 Only to change those.").arg(rowQs(preview));
    }
    settings.sections.push_back(build.layout());
    settings.sections.push_back(build.caption());
    // Goes by the resolved layout, so a layout of none hides the device section even when it is
    // inherited. The other three sections are there in any case.
    if (build.resolved.layout != Layout::none) settings.sections.push_back(build.device());
    settings.sections.push_back(build.background());
    return settings;
}

// Titles are compared as translated, so the caller has to pass the text in the language in use;
// row keys, by contrast, are not translated. The pointer leads into `sections` and is null when no
// title matches.
const FrameSection* FrameSettings::section(const QString& title) const {
    for (const FrameSection& s : sections)
        if (s.title == title) return &s;
    return nullptr;
}

QString FrameSettings::jsonNumber(double value) {
    // Rounds to four decimals: 0.12346 is 1234.6 steps of 0.0001, which becomes 1235 steps and so
    // 0.1235.
    double rounded = std::round(value / 0.0001) * 0.0001;
    // Multiplying by 0.0001 can leave a trace in the last binary digits, which the shortest form
    // below would print as a long tail. Dividing a whole number by 1e6 gives the double nearest to
    // the short decimal instead.
    rounded = std::round(rounded * 1e6) / 1e6;
    // A value such as -0.00001 rounds to minus zero, which compares equal to 0 and is replaced
    // here.
    if (rounded == 0) rounded = 0;  // no "-0"
    QLocale locale = userLocale();
    // The decimal separator stays the locale's; only the grouping goes, so a thousand is written
    // without a mark between its digits.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

}  // namespace veltrix::ui
