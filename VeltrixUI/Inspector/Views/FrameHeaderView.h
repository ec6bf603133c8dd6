#pragma once
// The selected frame's header in the template inspector: the panorama
// banner, the title and what the device shows, and where edits go. New
// texts are taken in place; the scope choice writes the editor model's
// edit scope on a click only.

#include "VeltrixUI/Inspector/FrameHeader.h"

#include <QWidget>

class QLabel;

namespace veltrix::ui {

class BannerStack;
class ElidedLabel;
class SegmentedChoice;
class TemplateEditorModel;

class FrameHeaderView : public QWidget {
    Q_OBJECT
public:
    FrameHeaderView(TemplateEditorModel& model, FrameHeader header, QWidget* parent = nullptr);

    void setHeader(FrameHeader header);
    const FrameHeader& header() const { return header_; }

    BannerStack* banners() const { return banners_; }
    ElidedLabel* title() const { return title_; }
    ElidedLabel* shows() const { return shows_; }
    SegmentedChoice* scope() const { return scope_; }
    QLabel* scopeSentence() const { return sentence_; }

private:
    void show(bool banner);

    TemplateEditorModel& model_;
    FrameHeader header_;
    BannerStack* banners_;
    ElidedLabel* title_;
    ElidedLabel* shows_;
    SegmentedChoice* scope_;
    QLabel* sentence_;
};

}  // namespace veltrix::ui
