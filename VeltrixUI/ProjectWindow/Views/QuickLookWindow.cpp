/*
 * Shows one picture at a time in a tool window that mirrors its source. Keys and the close button
 * change the source instead of the window; the source's `changed` signal then runs follow(), which
 * reads the picture back and names, shows or hides the window. load() asks the thumbnail cache for
 * an image and its callback stores the result for paintEvent(). `shownKey_` names the wanted image
 * and `ticket_` the request in flight, so a late answer to an older request is dropped.
 */
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"

#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/QuickLookSource.h"
#include "VeltrixUI/Support/ThumbnailCache.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

namespace {
constexpr int margin = 12;
constexpr int pixelStep = 256;

// The window's Quick Look as a source.
class WindowQuickLook : public QuickLookSource {
public:
    WindowQuickLook(QuickLookControl& quickLook, QObject* owner)
        : QuickLookSource(owner), quickLook_(&quickLook), alive_(&quickLook.quickLookEvents()) {
        connect(alive_, &QuickLookEvents::quickLookChanged, this, &QuickLookSource::changed);
        // Captures changed meanwhile: a rewritten picture loads again.
        connect(alive_, &QuickLookEvents::quickLookItemsChanged, this, &QuickLookSource::changed);
    }
    std::optional<std::filesystem::path> picture() const override {
        return alive_ ? quickLook_->quickLook() : std::nullopt;
    }
    std::vector<std::filesystem::path> items() const override {
        return alive_ ? quickLook_->quickLookItems() : std::vector<std::filesystem::path>{};
    }
    void show(const std::filesystem::path& item) override {
        if (alive_) quickLook_->setQuickLook(item);
    }
    void close() override {
        if (alive_) quickLook_->setQuickLook(std::nullopt);
    }
    std::optional<std::string> caption() const override {
        return alive_ ? quickLook_->quickLookCaption() : std::nullopt;
    }

private:
    // A plain pointer that cannot tell when its object goes, so each method tests `alive_` before
    // going through it and otherwise answers as if nothing were open.
    QuickLookControl* quickLook_;
    // Its events go with it: the window's Quick Look is no more once they have.
    QPointer<QuickLookEvents> alive_;
};

}  // namespace

QuickLookWindow::QuickLookWindow(QuickLookControl& quickLook, QWidget* parent)
    : QuickLookWindow(*new WindowQuickLook(quickLook, nullptr), parent) {
    // The adapter is made without an owner because this object is not yet built when the other
    // constructor is called; from here it is deleted with the window.
    source_->setParent(this);
}

QuickLookWindow::QuickLookWindow(QuickLookSource& source, QWidget* parent)
    : QWidget(parent, Qt::Tool), source_(&source) {
    setObjectName("quickLook");
    setWindowTitle("Quick Look");
    setMinimumSize(240, 280);
    resize(480, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addStretch(1);
    name_ = new QLabel;
    name_->setObjectName("quickLookName");
    // A record's file name is shown as it is, never as markup.
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignCenter);
    // An explicit minimum replaces the width the text would ask for, so a long file name cannot
    // claim room for itself.
    name_->setMinimumWidth(1);
    layout->addWidget(name_);

    connect(&source, &QuickLookSource::changed, this, &QuickLookWindow::follow);
    // A source that already has a picture sends no signal for it, so the first reading is done by
    // hand and may show the window at once.
    follow();
}

// The load callback captures this window, so a pending request is withdrawn before the window
// goes.
QuickLookWindow::~QuickLookWindow() { withdraw(); }

const QImage* QuickLookWindow::picture() const { return image_.isNull() ? nullptr : &image_; }

void QuickLookWindow::follow() {
    const auto picture = source_ ? source_->picture() : std::nullopt;
    // Forgetting the key as well as the picture makes load() ask again when the same file is
    // opened later.
    if (!picture) {
        withdraw();
        shown_.reset();
        shownKey_.clear();
        image_ = {};
        if (isVisible()) {
            hide();
            if (QWidget* owner = parentWidget()) owner->window()->activateWindow();
        }
        return;
    }
    // A change that leaves the picture the same keeps its image and title. A new one drops the old
    // image at once, so it is not drawn under the new name.
    if (picture != shown_) {
        shown_ = picture;
        image_ = {};
        unreadable_ = false;
        const auto caption = source_->caption();
        const QString name = QString::fromStdString(caption.value_or(picture->filename().string()));
        name_->setText(name);
        setWindowTitle(name);
    }
    if (!isVisible()) {
        // Centred over the owner's window the first time only; later openings leave it where it
        // was.
        if (!placed_ && parentWidget()) {
            const QRect over = parentWidget()->window()->frameGeometry();
            move(over.center() - rect().center());
        }
        placed_ = true;
        show();
        raise();
        activateWindow();
    }
    // Comes after show(), because the wanted size depends on where the layout has put the name
    // label.
    load();
    update();
}

void QuickLookWindow::load() {
    if (!shown_) return;
    const QString path = QString::fromStdString(shown_->string());
    const int pixels = pixelsWanted();
    const QString key = ThumbnailCache::key(path, pixels);
    // A resize within the same step or an unrelated change gives the same key and ends here; a
    // rewritten file has a new modification time and loads again.
    if (key == shownKey_) return;
    shownKey_ = key;
    withdraw();
    // The callback needs the number that load() returns only after taking the callback, so both
    // share this cell.
    auto ticket = std::make_shared<ThumbnailCache::Ticket>(0);
    *ticket = ThumbnailCache::shared().load(path, pixels, [this, key, ticket](const QImage& image) {
        if (*ticket == ticket_) ticket_ = 0;
        // The picture or size has moved on since this was asked. Until the right answer comes, a
        // resized window keeps scaling the image it has.
        if (key != shownKey_) return;
        image_ = image;
        unreadable_ = image.isNull();
        update();
    });
    ticket_ = *ticket;
}

void QuickLookWindow::withdraw() {
    if (ticket_) ThumbnailCache::shared().withdraw(ticket_);
    ticket_ = 0;
}

// Steps without wrapping: with three items, +1 from index 2 gives 3 and is refused. A picture not
// in the list counts as -1, so +1 opens the first item. `shown_` is left for follow() to update.
void QuickLookWindow::step(int by) {
    if (!source_ || !shown_) return;
    const auto items = source_->items();
    const auto at = std::find(items.begin(), items.end(), *shown_);
    // A picture not in the list (gone since Quick Look opened) steps from before the first.
    const long index = at == items.end() ? -1 : long(at - items.begin());
    const long next = index + by;
    if (next < 0 || next >= long(items.size()) || (index < 0 && by < 0)) return;
    source_->show(items[size_t(next)]);
}

void QuickLookWindow::dismiss() {
    if (source_)
        source_->close();
    else
        hide();
}

void QuickLookWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Held down, Space closes once: the repeats of the press that opened it go nowhere.
        if (!event->isAutoRepeat()) dismiss();
        break;
    case Qt::Key_Escape: dismiss(); break;
    case Qt::Key_Left:
    case Qt::Key_Up: step(-1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: step(1); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// The source has to be told too: if it still named a picture, its next change would open the
// window again.
void QuickLookWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    dismiss();
}

void QuickLookWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) load();
}

QRect QuickLookWindow::pictureArea() const {
    QRect area = rect().adjusted(margin, margin, -margin, -margin);
    area.setBottom(name_->geometry().top() - margin);
    return area;
}

// Rounds the longer side up to a step: 600 points at ratio 1 give 768 pixels, at ratio 2 they give
// 1200 and so 1280. A tiny area still asks for one step.
int QuickLookWindow::pixelsWanted() const {
    const QRect area = pictureArea();
    const double longest = std::max(area.width(), area.height()) * devicePixelRatioF();
    return std::max(pixelStep, int(std::ceil(longest / pixelStep)) * pixelStep);
}

void QuickLookWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = pictureArea();
    if (!image_.isNull()) {
        QSizeF fitted = image_.deviceIndependentSize();
        // Scales up as well as down: 1000 x 2000 in an area of 456 x 590 becomes 295 x 590,
        // centred.
        fitted.scale(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(QRectF(area).center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    } else if (unreadable_) {
        painter.setPen(color(PaletteColor::secondary));
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, "This picture can't be shown.");
    }
}

}  // namespace veltrix::ui
