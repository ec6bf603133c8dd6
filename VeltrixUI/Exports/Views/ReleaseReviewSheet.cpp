/*
 * Sets a saved release's pictures beside the current captures and lets the user mark each pair
 * reviewed. The widgets are built once; after that the model's signals call the show functions,
 * which reread the model, while clicks and list choices go back to it as calls. A selected row
 * passes through showSelection and showPane to two picture sides, which read their files on a work
 * pool and take the result only if its key is still theirs. The pane texts on display are kept in
 * pane_, and the toggle and Quick Look act on those. The first refresh waits until the sheet is
 * first shown.
 */
#include "VeltrixUI/Exports/Views/ReleaseReviewSheet.h"

#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/ReleaseRowList.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Support/WorkPools.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {

using TextStyles::of;

// The list can be dragged between 210 and 300 and opens near 245; the comparison beside it keeps
// at least 440.
constexpr int listMinimum = 210;
constexpr int listIdeal = 245;
constexpr int listMaximum = 300;
constexpr int paneMinimum = 440;
constexpr int symbolSize = 16;

// The ink is a parameter because one symbol is drawn both on plain rows and on the selection
// highlight.
QPixmap symbolPixmap(const std::string& name, const QColor& ink) {
    return SymbolIcons::icon(of(name), ink).pixmap(symbolSize, symbolSize);
}

// A list row: the frame in medium weight with the reviewed mark, the
// device · locale · appearance line, and the change label.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // sizeHint and paint both lay the row out from these two, so a change here moves the text and
    // the row height together.
    static constexpr int pad = 8;
    static constexpr int gap = 4;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const QFontMetrics frame(frameFont()), caption(TextStyles::caption());
        // The list's width decides; the rows elide to it.
        return {1, pad + frame.height() + gap + caption.height() * 2 + gap + pad};
    }

    // Lets the style draw an empty item first, so background and selection look native, then draws
    // the three text lines and the mark over it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // initStyleOption fills in the model's text and icon, so they are cleared after it;
        // otherwise the style would draw them under the lines below.
        base.text.clear();
        base.icon = {};
        // A view may leave the option without a widget; the application's style then stands in.
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        // value() yields a default-made Row if the role holds another type, so paint has no
        // failure path here.
        const auto row = index.data(ReleaseRowList::rowRole).value<ReleaseReviewTexts::Row>();
        const bool selected = option.state & QStyle::State_Selected;
        const QColor ink = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // On the highlight the secondary ink gives way to the highlighted text colour, to keep its
        // contrast.
        const QColor quiet = selected ? ink : color(PaletteColor::secondary);
        QRect line = option.rect.adjusted(pad, pad, -pad, 0);
        painter->save();
        const QFontMetrics frameMetrics(frameFont()), caption(TextStyles::caption());
        int textRight = line.right();
        // QRect::right() is the last pixel inside, hence the + 1. In a row 245 wide the line runs
        // from 8 to 236, the mark from 221 to 236, and textRight becomes 217, which leaves 209 for
        // the frame text.
        if (row.reviewed) {
            const QRect mark(line.right() - symbolSize + 1, line.top() + (frameMetrics.height() - symbolSize) / 2,
                             symbolSize, symbolSize);
            painter->drawPixmap(
                mark, symbolPixmap("checkmark.circle.fill", selected ? ink : color(PaletteColor::statusCaptured)));
            textRight = mark.left() - gap;
        }
        painter->setFont(frameFont());
        painter->setPen(ink);
        painter->drawText(QRect(line.left(), line.top(), textRight - line.left(), frameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          frameMetrics.elidedText(of(row.frame), Qt::ElideRight, textRight - line.left()));
        int y = line.top() + frameMetrics.height() + gap;
        painter->setFont(TextStyles::caption());
        painter->setPen(quiet);
        painter->drawText(QRect(line.left(), y, line.width(), caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          caption.elidedText(of(row.detail), Qt::ElideRight, line.width()));
        y += caption.height();
        painter->setPen(ink);
        painter->drawText(QRect(line.left(), y, line.width(), caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          caption.elidedText(of(row.label), Qt::ElideRight, line.width()));
        painter->restore();
    }

private:
    // Measured in sizeHint and drawn in paint; both must use the same font or the lines drift
    // apart.
    static QFont frameFont() { return TextStyles::sized(13, QFont::Medium); }
};

}  // namespace

// The picture scaled to fit with its aspect kept, centred. The read hands it
// the picture already scaled for its size, so the main thread scales only
// after a resize.
class ReleasePictureSide::Picture : public QWidget {
public:
    Picture() { setMinimumSize(80, 80); }
    // A null `image` empties the side. Without `fitted` the scaled copy is dropped and the next
    // paint makes one from `image`.
    void setImage(QImage image, QImage fitted = {}) {
        image_ = std::move(image);
        scaled_ = fitted.isNull() ? QPixmap() : QPixmap::fromImage(std::move(fitted));
        // The ratio makes the pixmap draw at its logical size: 800 pixels at ratio 2 cover 400
        // units.
        scaled_.setDevicePixelRatio(devicePixelRatioF());
        update();
    }
    const QImage& image() const { return image_; }
    // The pixels the picture fills at the widget's present size.
    static QSize fittedPixels(QSize image, QSize area, qreal ratio) {
        // A 1600 × 900 image in a 400 × 400 area at ratio 2 fits as 400 × 225 units, so 800 × 450
        // pixels. Small images are enlarged too. The sum stays in floating point and is rounded
        // once, at the end.
        QSizeF fitted = image;
        fitted.scale(area, Qt::KeepAspectRatio);
        return (fitted * ratio).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Besides having nothing to draw, a null image has no aspect ratio for fittedPixels to
        // keep.
        if (image_.isNull()) return;
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = fittedPixels(image_.size(), size(), ratio);
        // Sizes are compared in device pixels, so a move to a display with another ratio calls for
        // a new copy just as a resize does.
        if (scaled_.size() != pixels) {
            scaled_ = QPixmap::fromImage(image_.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            scaled_.setDevicePixelRatio(ratio);
        }
        // Back from device pixels to logical units, which the painter and rect() use.
        QRectF target(QPointF(), QSizeF(pixels) / ratio);
        target.moveCenter(QRectF(rect()).center());
        QPainter(this).drawPixmap(target.topLeft(), scaled_);
    }

private:
    QImage image_;
    QPixmap scaled_;
};

// Defined here so that the header needs neither TaskSlot nor the pool. The slot is bound to the
// side that owns it and runs on the pictures pool.
struct ReleasePictureSide::Reads {
    explicit Reads(QObject* owner) : slot(owner, &WorkPools::pictures()) {}
    TaskSlot slot;
};

// Builds the three pages of the stack: spinner, picture and missing text. show and land decide
// which is up.
ReleasePictureSide::ReleasePictureSide(QWidget* parent) : QWidget(parent), reads_(std::make_unique<Reads>(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title_ = TextStyles::label({}, TextStyles::sized(11, QFont::Medium), std::nullopt, false);
    title_->setAlignment(Qt::AlignCenter);
    version_ = TextStyles::label({}, TextStyles::caption(), PaletteColor::secondary, false);
    version_->setAlignment(Qt::AlignCenter);
    stack_ = new QStackedWidget;
    auto* spinning = new QWidget;
    auto* centre = new QVBoxLayout(spinning);
    spinner_ = new SpinnerView(16);
    centre->addWidget(spinner_, 0, Qt::AlignCenter);
    picture_ = new Picture;
    missing_ = new EmptyState("photo", {});
    // The spinner page must be added first: show and isReading know it as index 0.
    stack_->addWidget(spinning);
    stack_->addWidget(picture_);
    stack_->addWidget(missing_);
    quickLook_ = new QPushButton("Quick Look");
    // The button passes on the path only; the sheet opens the preview, since it knows both
    // pictures of the row.
    connect(quickLook_, &QPushButton::clicked, this, [this] {
        if (file_) emit quickLookAsked(*file_);
    });
    column->addWidget(title_);
    column->addWidget(version_);
    column->addWidget(stack_, 1);
    column->addWidget(quickLook_, 0, Qt::AlignHCenter);
}

// Defined here, where Reads is complete, as unique_ptr needs to delete it.
ReleasePictureSide::~ReleasePictureSide() = default;

// Resets the side to its new texts with no picture, then either shows the missing text at once or
// starts a read that ends in land.
void ReleasePictureSide::show(const ReleaseReviewTexts::Side& side, const std::string& row) {
    title_->setText(of(side.title));
    version_->setText(side.version ? of(*side.version) : QString());
    version_->setVisible(side.version.has_value());
    missingText_ = of(side.missing);
    missing_->setTitle(missingText_);
    quickLook_->setAccessibleName("Quick Look " + of(side.title) + " image");
    picture_->setAccessibleName(of(side.title) + " screenshot");
    // The old picture and its button go before the read starts, so they can't be seen or opened
    // under the new title.
    picture_->setImage({});
    quickLook_->hide();
    file_ = side.image;
    // Row, title and path on three lines; the path line is empty without a file. It must be set
    // before the read starts, because the landing step carries a copy of it.
    key_ = row + "\n" + side.title + "\n" + (file_ ? file_->string() : std::string());
    // The read for the former row is cancelled here, as no new one takes its place in the slot.
    if (!file_) {
        reads_->slot.cancel();
        stack_->setCurrentWidget(missing_);
        return;
    }
    stack_->setCurrentIndex(0);
    const QString path = QString::fromStdString(file_->string());
    // Size and ratio are taken now and copied into the work, which must not touch a widget from
    // another thread. If the side is resized meanwhile, paintEvent scales again.
    const QSize area = picture_->size();
    const qreal ratio = picture_->devicePixelRatioF();
    reads_->slot.start(
        [path, area, ratio](const Cancellation&) {
            // Whole, as it is on disk: the pane shows what the reference holds.
            QFile file(path);
            // A file that can't be opened or is too large gives two null images. So does one that
            // fails to decode, and land turns a null image into the missing text.
            if (!file.open(QIODevice::ReadOnly) || Images::oversized(file, path.toStdString()))
                return std::pair<QImage, QImage>();
            QImageReader reader(&file);
            // Applies the orientation stored in the file, so a rotated picture is upright before
            // its size is measured for fitting.
            reader.setAutoTransform(true);
            std::pair<QImage, QImage> read{reader.read(), QImage()};
            if (!read.first.isNull())
                read.second = read.first.scaled(Picture::fittedPixels(read.first.size(), area, ratio),
                                                Qt::KeepAspectRatio, Qt::SmoothTransformation);
            return read;
        },
        [this, key = key_](std::pair<QImage, QImage> read) {
            land(key, std::move(read.first), std::move(read.second));
        });
}

// Ends a read: puts up the picture, or the missing text that show has already set.
void ReleasePictureSide::land(const std::string& key, QImage image, QImage fitted) {
    // If row B is shown while A's read is under way, A's result still carries A's key and is
    // dropped here instead of appearing under B's title.
    if (key != key_) return;
    if (image.isNull()) {
        stack_->setCurrentWidget(missing_);
        return;
    }
    picture_->setImage(std::move(image), std::move(fitted));
    stack_->setCurrentWidget(picture_);
    // Only here does the button appear, so Quick Look is offered just for a picture that was read.
    quickLook_->show();
}

// show puts the spinner page up as a read starts and land replaces it, so the page itself is the
// state and no flag can disagree with it.
bool ReleasePictureSide::isReading() const { return stack_->currentIndex() == 0; }

// The pointer leads into the Picture widget, which keeps ownership; the next show empties the
// image behind it.
const QImage* ReleasePictureSide::picture() const {
    return stack_->currentWidget() == picture_ ? &picture_->image() : nullptr;
}

QString ReleasePictureSide::missingText() const {
    return stack_->currentWidget() == missing_ ? missingText_ : QString();
}

// Widgets come first, as the handlers write to them. The signals report later changes only, so the
// show functions are then called once by hand for what the model already holds.
ReleaseReviewSheet::ReleaseReviewSheet(std::unique_ptr<ReleaseReviewModel> model, std::function<void()> close,
                                       PreviewWindow makePreview, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), close_(std::move(close)), makePreview_(std::move(makePreview)) {
    setObjectName("releaseReviewSheet");
    setAutoFillBackground(true);
    setFixedSize(width, height);
    build();
    ReleaseReviewModel* m = model_.get();
    connect(m, &ReleaseReviewModel::referencesChanged, this, &ReleaseReviewSheet::showReferences);
    // The preview shows pictures of the former reference, so it closes before the picker moves on.
    connect(m, &ReleaseReviewModel::referenceIDChanged, this, [this] {
        quickLook_.close();
        showReferences();
    });
    connect(m, &ReleaseReviewModel::rowsChanged, this, &ReleaseReviewSheet::showRows);
    connect(m, &ReleaseReviewModel::selectedIDChanged, this, &ReleaseReviewSheet::showSelection);
    connect(m, &ReleaseReviewModel::isLoadingChanged, this, &ReleaseReviewSheet::showLoading);
    connect(m, &ReleaseReviewModel::errorChanged, this, &ReleaseReviewSheet::showError);
    showReferences();
    showRows();
    showLoading();
    showError();
}

ReleaseReviewSheet::~ReleaseReviewSheet() {
    // The first load goes with the sheet; the model writes nothing after this.
    model_->cancel();
}

// Runs once, before any show function. Those pick pages by number, so the order of addWidget
// matters: in body_ 0 is the empty state and 1 the comparison, in right_ 0 is the prompt and 1 the
// pane.
void ReleaseReviewSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    // The set's name is read once here; the heading doesn't follow later changes.
    header->addWidget(TextStyles::label("Compare Release \u00B7 " + of(model_->setName()), TextStyles::body(true),
                                        std::nullopt, false));
    header->addStretch(1);
    spinner_ = new SpinnerView(16);
    header->addWidget(spinner_);
    refresh_ = new QPushButton("Refresh");
    refresh_->setObjectName("releaseRefresh");
    connect(refresh_, &QPushButton::clicked, this, [this] { model_->refresh(); });
    header->addWidget(refresh_);
    column->addLayout(header);

    body_ = new QStackedWidget;
    auto* none = new EmptyState("photo.stack", "No Release Reference");
    none->setObjectName("noReleaseReference");
    none->setDescription("Use Capture \u203A Save Release Reference\u2026 before your next capture run.");
    body_->addWidget(none);

    auto* comparing = new QWidget;
    auto* stack = TextStyles::column(comparing, 12);
    auto* picker = new QHBoxLayout;
    picker->setSpacing(8);
    auto* pickerLabel = new QLabel("Reference");
    references_ = new QComboBox;
    references_->setObjectName("releaseReferencePicker");
    references_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pickerLabel->setBuddy(references_);
    picker->addWidget(pickerLabel);
    picker->addWidget(references_, 1);
    stack->addLayout(picker);
    // Only the user's choice picks; filling the box sends nothing.
    connect(references_, &QComboBox::activated, this, [this](int index) {
        // The id travels as item data, since titles are only for reading. It is set before refresh
        // so that the load uses it. Choosing the present entry again also refreshes, because
        // `activated` fires without a change.
        const QString id = references_->itemData(index).toString();
        if (id.isEmpty()) return;
        model_->setReferenceID(id.toStdString());
        model_->refresh();
    });

    split_ = new QSplitter(Qt::Horizontal);
    split_->setChildrenCollapsible(false);
    list_ = new QListView;
    list_->setObjectName("releaseRows");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMinimumWidth(listMinimum);
    list_->setMaximumWidth(listMaximum);
    // setItemDelegate takes no ownership; the list as parent deletes it.
    list_->setItemDelegate(new RowDelegate(list_));
    rows_ = new ReleaseRowList(*model_, list_);
    list_->setModel(rows_);
    // Must come after setModel, which gives the list a new selection model. If the model answers
    // with selectedIDChanged, showSelection finds the row selected already and the round trip
    // ends.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const auto chosen = list_->selectionModel()->selectedIndexes();
        if (chosen.isEmpty())
            model_->setSelectedID(std::nullopt);
        else
            model_->setSelectedID(chosen.first().data(ReleaseRowList::idRole).toString().toStdString());
    });
    right_ = new QStackedWidget;
    right_->setMinimumWidth(paneMinimum);
    auto* choose = new EmptyState("photo.on.rectangle", "Choose a Capture");
    choose->setObjectName("chooseCapture");
    right_->addWidget(choose);
    right_->addWidget(buildPane());
    split_->addWidget(list_);
    split_->addWidget(right_);
    // Extra width goes to the comparison; the list keeps its own.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    // These add up to 1000, while the margins leave 960; QSplitter spreads the shortfall, so they
    // serve as starting proportions, not exact widths.
    split_->setSizes({listIdeal, width - listIdeal});
    stack->addWidget(split_, 1);
    body_->addWidget(comparing);
    column->addWidget(body_, 1);

    error_ = TextStyles::label({}, TextStyles::callout(), PaletteColor::statusFailed);
    error_->setObjectName("releaseReviewError");
    TextStyles::selectable(error_);
    column->addWidget(error_);
    auto* note = TextStyles::label(of(ReleaseReviewTexts::note), TextStyles::caption(), PaletteColor::secondary);
    column->addWidget(note);

    auto* footer = new QHBoxLayout;
    footer_ = TextStyles::label({}, TextStyles::callout(), PaletteColor::secondary, false);
    footer_->setObjectName("releaseReviewCount");
    footer->addWidget(footer_);
    auto* reveal = new QPushButton("Show References in Finder");
    reveal->setObjectName("showReferences");
    connect(reveal, &QPushButton::clicked, this, [this] {
        Desktop::shared().reveal(QString::fromStdString(ReleaseReferenceStore(model_->bundle()).directory().string()));
    });
    footer->addWidget(reveal);
    footer->addStretch(1);
    auto* done = new QPushButton("Done");
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] {
        // `close` may be empty, and calling an empty std::function throws.
        if (close_) close_();
    });
    footer->addWidget(done);
    column->addLayout(footer);
}

// Fills the members that showPane writes to. The page is returned without a parent; the stack it
// is added to takes ownership.
QWidget* ReleaseReviewSheet::buildPane() {
    auto* pane = new QWidget;
    pane->setObjectName("releaseComparison");
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 0, 0, 0);
    column->setSpacing(12);
    auto* pictures = new QHBoxLayout;
    pictures->setSpacing(12);
    reference_ = new ReleasePictureSide;
    reference_->setObjectName("referenceSide");
    current_ = new ReleasePictureSide;
    current_->setObjectName("currentSide");
    for (auto* side : {reference_, current_}) {
        connect(side, &ReleasePictureSide::quickLookAsked, this, &ReleaseReviewSheet::openQuickLook);
        pictures->addWidget(side, 1);
    }
    column->addLayout(pictures, 1);
    explanation_ = TextStyles::label({}, TextStyles::callout());
    explanation_->setObjectName("releaseExplanation");
    column->addWidget(explanation_);
    auto* review = new QHBoxLayout;
    review->setSpacing(6);
    statusSymbol_ = new QLabel;
    statusSymbol_->setFixedSize(symbolSize, symbolSize);
    status_ = TextStyles::label({}, font(), std::nullopt, false);
    review->addWidget(statusSymbol_);
    review->addWidget(status_);
    review->addStretch(1);
    toggle_ = new QPushButton;
    // What accessibility tools and scripts find the toggle by.
    toggle_->setObjectName("release-review-toggle");
    // Sends the marks that came with the label on display, so a click does what the button says.
    // With no row chosen, pane_ is empty and nothing is sent.
    connect(toggle_, &QPushButton::clicked, this, [this] {
        if (pane_) model_->setReviewed(pane_->marks);
    });
    review->addWidget(toggle_);
    column->addLayout(review);
    return pane;
}

// Show events come again after each hide, so shown_ limits the automatic refresh to the first.
// Later loads come from the button or the picker.
void ReleaseReviewSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    model_->refresh();
}

void ReleaseReviewSheet::showReferences() {
    const auto& references = model_->references();
    body_->setCurrentIndex(references.empty() ? 0 : 1);
    references_->clear();
    for (const auto& reference : references)
        references_->addItem(of(ReleaseReviewTexts::referenceTitle(reference)), of(reference.id));
    // With no chosen id, or one that is not among the items (findData gives -1), the box shows no
    // entry.
    const auto& chosen = model_->referenceID();
    references_->setCurrentIndex(chosen ? references_->findData(of(*chosen)) : -1);
}

// New rows can move or remove the selected one, so the selection is looked up again by id.
void ReleaseReviewSheet::showRows() {
    footer_->setText(of(ReleaseReviewTexts::footer(model_->reviewedCount(), int(model_->rows().size()))));
    showSelection();
}

// Carries the model's choice into the list, then redraws the pane. Without an id the index is
// invalid and the highlight is cleared.
void ReleaseReviewSheet::showSelection() {
    const auto& id = model_->selectedID();
    const QModelIndex index = id ? rows_->indexOf(*id) : QModelIndex();
    auto* selection = list_->selectionModel();
    if (index.isValid()) {
        // Skipped for a row already selected. ClearAndSelect swaps rows in one change, so the
        // handler in build doesn't see an empty selection in between.
        if (!selection->isSelected(index)) {
            selection->select(index, QItemSelectionModel::ClearAndSelect);
            // Moves only the keyboard's position, so the arrow keys go on from this row.
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
        list_->scrollTo(index);
    } else if (selection->hasSelection()) {
        selection->clearSelection();
    }
    showPane();
}

// The one place that fills the pane, reached on selection, row and loading changes. It may run
// several times for one change, so it rereads pictures only when they differ.
void ReleaseReviewSheet::showPane() {
    const ReleaseComparison* selected = model_->selected();
    std::optional<std::pair<std::string, std::string>> paneFor;
    // The token counts as much as the id: the same row with a new token is a change, closes the
    // preview and drops pane_, which forces both sides to read again.
    if (selected) paneFor = std::pair(selected->id(), selected->token);
    if (paneFor != paneFor_) {
        // Another row, or this one changed: its preview no longer shows it.
        quickLook_.close();
        paneFor_ = paneFor;
        pane_.reset();
    }
    if (!selected) {
        right_->setCurrentIndex(0);
        return;
    }
    right_->setCurrentIndex(1);
    auto next = ReleaseReviewTexts::pane(*selected, model_->isLoading());
    // Compared before pane_ is overwritten. While row and token stay, a change in status or toggle
    // alone leaves the pictures up, with no spinner and no second read.
    const bool rebuild = !pane_ || pane_->reference != next.reference || pane_->current != next.current;
    pane_ = std::move(next);
    if (rebuild) {
        reference_->show(pane_->reference, selected->id());
        current_->show(pane_->current, selected->id());
    }
    explanation_->setText(of(pane_->explanation));
    TextStyles::tint(explanation_, pane_->explanationInk);
    statusSymbol_->setPixmap(symbolPixmap(pane_->statusSymbol, color(pane_->statusInk)));
    status_->setText(of(pane_->status));
    TextStyles::tint(status_, pane_->statusInk);
    toggle_->setText(of(pane_->toggle));
    toggle_->setEnabled(pane_->toggleEnabled);
}

// Refresh and the picker are off during a load, so neither can start another. The pane is redrawn
// because its texts depend on isLoading.
void ReleaseReviewSheet::showLoading() {
    const bool loading = model_->isLoading();
    spinner_->setVisible(loading);
    refresh_->setEnabled(!loading);
    references_->setEnabled(!loading);
    showPane();
}

void ReleaseReviewSheet::showError() {
    const auto& error = model_->error();
    error_->setText(error ? of(*error) : QString());
    // A hidden label takes no room, so without an error the space goes to the comparison.
    error_->setVisible(error.has_value());
}

// The preview window is made on first use, before open, so that it is there when the source opens.
// Without a maker the source still opens, with no window; later calls reuse the one made.
void ReleaseReviewSheet::openQuickLook(const std::filesystem::path& picture) {
    if (!pane_) return;
    if (!preview_ && makePreview_) preview_ = makePreview_(quickLook_, this);
    quickLook_.open(picture, pane_->quickLookItems, pane_->quickLookCaptions);
}

}  // namespace veltrix::ui
