/*
 * Shows a FrameHeader as a banner, a title, a line under it and a choice of where edits go. The
 * constructor builds the widgets once, and show then fills them from header_, both at the start
 * and for each header given to setHeader. A click on the choice goes straight to the editor model
 * and leaves header_ as it is, so the sentence and tooltip follow only when a new header arrives.
 */
#include "VeltrixUI/Inspector/Views/FrameHeaderView.h"

#include "VeltrixUI/Inspector/Views/SegmentedChoice.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {
// These values tie the options made in show to the handler of the choice; the labels can change
// without touching it.
const QString allValue = QStringLiteral("all");
const QString oneValue = QStringLiteral("one");
}  // namespace

// The model is kept by reference and has to outlive the view.
FrameHeaderView::FrameHeaderView(TemplateEditorModel& model, FrameHeader header, QWidget* parent)
    : QWidget(parent),
      model_(model),
      header_(std::move(header)),
      banners_(new BannerStack),
      title_(new ElidedLabel(Qt::ElideRight)),
      shows_(new ElidedLabel(Qt::ElideMiddle)),
      scope_(new SegmentedChoice({})),
      sentence_(new QLabel) {
    setObjectName("frameHeader");
    auto* column = new QVBoxLayout(this);
    // The banner spans the inspector; the rest keeps the header's inset.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banners_->setObjectName("frameHeaderBanners");
    column->addWidget(banners_);

    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 8, 16, 0);
    rows->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_->setObjectName("frameHeaderTitle");
    title_->setFont(TextStyles::title2());
    shows_->setObjectName("frameHeaderShows");
    shows_->setFont(TextStyles::callout());
    shows_->setSecondary();
    titles->addWidget(title_);
    titles->addWidget(shows_);
    rows->addLayout(titles);

    auto* scopeGroup = new QVBoxLayout;
    scopeGroup->setSpacing(6);
    scope_->setObjectName("frameHeaderScope");
    scope_->setMenuFillsWidth(true);
    scope_->setAccessibleName(tr("Changes go to"));
    sentence_->setObjectName("frameHeaderScopeSentence");
    sentence_->setFont(TextStyles::callout());
    sentence_->setForegroundRole(QPalette::PlaceholderText);
    sentence_->setWordWrap(true);
    scopeGroup->addWidget(scope_);
    scopeGroup->addWidget(sentence_);
    rows->addLayout(scopeGroup);
    column->addWidget(body);

    connect(scope_, &SegmentedChoice::chosen, this,
            [this](const QString& value) { model_.setEditsApplyToThisDeviceOnly(value == oneValue); });
    show(true);
}

void FrameHeaderView::setHeader(FrameHeader header) {
    // Compared before the move below replaces the old header.
    const bool banner = header.inputs.panorama != header_.inputs.panorama;
    header_ = std::move(header);
    show(banner);
}

void FrameHeaderView::show(bool banner) {
    title_->setText(header_.title());
    title_->setToolTip(QString::fromStdString(header_.inputs.frame));
    shows_->setText(header_.shows());
    const std::vector<SegmentedChoice::Option> options{{FrameHeader::allDevices(), allValue},
                                                       {header_.thisDeviceOnly(), oneValue}};
    // The choice starts without options, so the first call always sets them. After that only the
    // second label can differ, as it depends on the device, and the options are made again just
    // when it does.
    if (scope_->menu()->count() != 2 || scope_->menu()->itemText(1) != options[1].label) scope_->setOptions(options);
    // Set after the options, since the value has to be among them.
    scope_->setCurrent(header_.inputs.thisDeviceOnly ? oneValue : allValue);
    scope_->setToolTip(header_.scopeTooltip());
    sentence_->setText(header_.scopeSentence());
    // The flag is true for the first fill and when the panorama input changed; other new headers
    // leave the banners as they stand.
    if (!banner) return;
    std::vector<ProjectBanner> list;
    // Without a banner the list stays empty and is still handed on, so that an earlier banner does
    // not remain.
    if (auto b = header_.banner()) list.push_back(std::move(*b));
    banners_->setBanners(std::move(list), QStringLiteral("frame"));
}

}  // namespace veltrix::ui
