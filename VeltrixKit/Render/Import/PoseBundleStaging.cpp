// The checks and copies that turn an untrusted pose folder into a staged one,
// the checks of names and numbers installing repeats, and candidate previews.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Render/Drawing/DeviceCompositor.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixKit/Render/Poses/FlatDevice.h"
#include "VeltrixKit/Render/Poses/Pose.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

using poseimport::refuse;

}  // namespace

// Copies the three files a pose may consist of into a staging folder and checks sizes, file names
// and numbers on the way. stageBundle inspects the source entries first, then copies, then judges
// the copies; a refusal leaves by exception. The checks of a loaded pose's numbers and of a name
// stand on their own. previewPicture draws either a detected frame or, with testCard as the
// screen's content, a finished pose.
PoseImporter::ImportError PoseImporter::ImportError::unsure(const std::string& label,
                                                            const std::vector<std::string>& doubts) {
    return {Kind::unsure, "Veltrix isn't sure it found " + label + "'s screen: " + text::joined(doubts, " ")};
}

std::shared_ptr<PoseStaging> PoseStaging::make() {
    // Held while it lives, so a later import clears what a killed one left.
    return std::shared_ptr<PoseStaging>(new PoseStaging(ProcessFolder(temporaryFolder(), "veltrix-pose-")));
}

PoseStaging::~PoseStaging() = default;

// Test and addition happen under one lock, so two threads can't both claim the last bytes. With a
// budget of 100 and 70 taken, 40 is turned down and changes nothing, while 30 fits exactly.
// Nothing is ever given back.
bool PoseStaging::reserve(std::int64_t bytes, std::int64_t budget) {
    std::lock_guard lock(mutex_);
    if (bytes < 0 || unpacked_ + bytes > budget) return false;
    unpacked_ += bytes;
    return true;
}

std::int64_t PoseStaging::unpacked() const {
    std::lock_guard lock(mutex_);
    return unpacked_;
}

// lstat looks at the entry itself, so a link is noticed instead of followed. The size is checked
// before anything is read into memory; a file of exactly the limit passes.
QByteArray PoseImporter::smallFile(const fs::path& file, const std::string& label) {
    const std::string name = file.filename().string();
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) refuse(label + " has no " + name + ".");
    if (S_ISLNK(info.st_mode)) refuse(name + " in " + label + " is a link, not a file.");
    if (!S_ISREG(info.st_mode)) refuse(label + " has no " + name + ".");
    if (info.st_size > smallFileLimit) refuse(name + " in " + label + " is too big.");
    return readWholeFile(file);
}

// A file that is missing, or isn't a regular file, is passed over and not refused. The target
// folder must not hold these files yet, because copy_file throws when its destination exists. A
// refusal after the copying leaves the copies in place.
void PoseImporter::stageBundle(const fs::path& folder, const std::string& label, const fs::path& into) {
    fs::create_directories(into);
    const std::array<std::string, 3> files{"pose.json", "body.png", "overlay.png"};
    std::array<bool, 3> present{};
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat info {};
        if (::lstat((folder / files[i]).c_str(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) refuse(files[i] + " in " + label + " is a link, not a file.");
        if (!S_ISREG(info.st_mode)) continue;
        present[i] = true;
        total += std::max<std::int64_t>(info.st_size, 0);
    }
    // The sum is known before the first copy, so a folder that is too big leaves no files in the
    // target.
    if (total > maximumSize) refuse(label + " is too big to be a pose.");
    // Called only for its checks; the contents are read again below, from the copy.
    if (present[0]) smallFile(folder / files[0], label);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (present[i]) fs::copy_file(folder / files[i], into / files[i]);
    }

    std::optional<json::Value> description;
    try {
        if (present[0]) description = json::Value::parse(readWholeFile(into / files[0]));
    } catch (const std::exception&) {
        // A description that can't be parsed isn't refused here: its own checks are skipped and
        // those of the pictures still run.
        description.reset();
    }
    if (description && description->isObject()) {
        const QJsonObject object = description->raw().toObject();
        for (const char* key : {"body", "overlay"}) {
            const QJsonValue value = object.value(key);
            const std::string expected = std::string(key) + ".png";
            // Only the fixed names are copied, so a description naming another file would point at
            // something that isn't in the staging folder. A missing or non-text entry passes.
            if (value.isString() && value.toString().toStdString() != expected) {
                refuse("Its pose.json names " + value.toString().toStdString() + " for its " + key +
                       "; a pose to import keeps it in " + expected + ".");
            }
        }
        const QJsonValue flat = object.value("flat");
        const QJsonArray screen = flat.toObject().value("screen").toArray();
        // Without a flat screen of two numbers there is no size to work out, and the check is
        // skipped.
        if (flat.isObject() && screen.size() == 2 && screen[0].isDouble() && screen[1].isDouble()) {
            const QJsonValue scaleValue = object.value("scale");
            const double s = scaleValue.isDouble() ? scaleValue.toDouble() : 1;
            // An absent bezel or rim is drawn at its default, so it is measured at it too.
            const QJsonValue bezel = flat.toObject().value("bezel");
            const QJsonValue rim = flat.toObject().value("rim");
            const double b = bezel.isDouble() ? bezel.toDouble() : FlatDevice::defaultBezel;
            const double r = rim.isDouble() ? rim.toDouble() : FlatDevice::defaultRim;
            // Both comparisons are negated so that NaN counts as too big; a scale of zero or less
            // does too.
            bool tooBig = !(s > 0);
            for (const QJsonValue side : screen)
                tooBig = tooBig || !(s * (side.toDouble() + 2 * (b + r)) <= maximumSide);
            if (tooBig) refuse(label + " would draw a device bigger than 8192 pixels a side.");
        }
    }
    for (const char* file : {"body.png", "overlay.png"}) {
        const fs::path picture = into / file;
        std::error_code error;
        if (!fs::exists(picture, error)) continue;
        // A file whose size can't be found is refused along with one that is too large.
        const auto size = Images::pixelSize(picture);
        if (!size || std::max(size->width, size->height) > maximumSide) {
            refuse(std::string(file) + " in " + label + " is bigger than 8192 pixels a side, or isn't a picture.");
        }
    }
}

// The limits themselves are allowed; NaN and infinity are not. The number of corners isn't checked
// here, testCard does that for itself.
void PoseImporter::checkedNumbers(const Pose& pose, const std::string& label) {
    auto within = [](double v) { return std::isfinite(v) && std::abs(v) <= 100000; };
    bool fine = std::isfinite(pose.scale) && pose.scale >= 0.01 && pose.scale <= 100;
    for (const QPointF& corner : pose.corners) fine = fine && within(corner.x()) && within(corner.y());
    // The box holds the outline's extremes, so its four sides stand for every point of the path.
    const QRectF box = pose.screenPath.boundingRect();
    fine = fine && within(box.left()) && within(box.top()) && within(box.right()) && within(box.bottom());
    if (!fine) {
        refuse(label +
               "'s pose.json has numbers out of range: a scale from 0.01 to 100, and corners and outline "
               "within 100000 points.");
    }
}

// Returns the trimmed name, which is the one to go on with: " Phone " gives "Phone", while a space
// inside is refused.
std::string PoseImporter::checkedName(std::string_view name) {
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed();
    // A leading dot would hide the entry, and this also rules out "." and "..".
    bool fine = !text.isEmpty() && !text.startsWith('.');
    // Counted in code points, so a letter outside the 16-bit range is one character and not two
    // halves that would fail the test below.
    const QList<uint> points = text.toUcs4();
    fine = fine && points.size() <= 100;
    for (uint c : points) {
        const bool symbol = c == '-' || c == '_' || c == '.';
        // Marks are let in for letters written with a separate accent. A slash is none of these,
        // so a name is always a single path component.
        fine = fine && (symbol || QChar::isLetterOrNumber(c) || QChar::isMark(c));
    }
    if (!fine) refuse("\"" + std::string(name) + "\" can't be a pose's name: use letters, digits, - and _.");
    return text.toStdString();
}

// True also for a name with spaces around it, since checkedName trims first; use the name it
// returns, not the one passed in.
bool PoseImporter::isValidName(std::string_view name) {
    try {
        checkedName(name);
        return true;
    } catch (const ImportError&) {
        return false;
    }
}

QImage PoseImporter::testCard(const Pose& pose) {
    if (pose.corners.size() != 4) throw VeltrixError::renderFailed("the pose's screen has no size");
    auto length = [](QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); };
    const auto& k = pose.corners;
    // Opposite edges are averaged, as in FrameDetection::screenSize, because in perspective they
    // differ in length.
    const double width = (length(k[0], k[1]) + length(k[3], k[2])) / 2;
    const double height = (length(k[0], k[3]) + length(k[1], k[2])) / 2;
    // Also keeps the division below from meeting zero.
    if (!(std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0)) {
        throw VeltrixError::renderFailed("the pose's screen has no size");
    }
    // Brings the longer side to 1024 and keeps the proportions: 390 × 844 becomes 473 × 1024. Only
    // a very thin screen is distorted, since neither side goes below 8.
    const double factor = 1024 / std::max(width, height);
    const int cardWidth = std::clamp(static_cast<int>(std::round(width * factor)), 8, 1024);
    const int cardHeight = std::clamp(static_cast<int>(std::round(height * factor)), 8, 1024);
    QImage card = Images::makeBitmap(cardWidth, cardHeight);
    if (card.isNull()) throw VeltrixError::renderFailed("couldn't draw a test card");
    card.fill(QColor::fromRgbF(0.62f, 0.78f, 1.0f, 1.0f));
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    // Line and margin follow the longer side. At 1024 the margin is about 17 and the line about
    // 8.5 wide, so the whole line lies inside the card.
    const double longer = std::max(cardWidth, cardHeight);
    const double inset = longer / 60;
    painter.setPen(QPen(QColor::fromRgbF(0.1f, 0.35f, 0.85f, 1.0f), longer / 120));
    painter.drawRect(QRectF(inset, inset, cardWidth - 2 * inset, cardHeight - 2 * inset));
    return card;
}

// With a detection only the staged body.png is used, together with the corners, and no pose is
// loaded. Without one the corners are ignored and the pose is rendered as it would look with a
// test card.
std::optional<QImage> PoseImporter::previewPicture(const fs::path& staged,
                                                   const std::optional<FrameDetection>& detection,
                                                   const std::optional<Points>& corners, double maximumSide) {
    if (detection) {
        const QImage body = Images::loadForDrawing(staged / "body.png");
        return FrameDetector::preview(body, *detection, corners, maximumSide);
    }
    const Pose pose = Pose::load(staged);
    const QImage picture = DeviceCompositor::render(testCard(pose), pose);
    const int longer = std::max(picture.width(), picture.height());
    // A picture is only ever made smaller: 2000 × 1000 with a maximum of 500 becomes 500 × 250.
    if (longer <= maximumSide) return picture;
    const double s = maximumSide / longer;
    QImage scaled = Images::makeBitmap(static_cast<int>(picture.width() * s), static_cast<int>(picture.height() * s));
    // The result is then larger than maximumSide, so a caller can't take that limit for granted.
    if (scaled.isNull()) return picture;
    // Painting blends with what is already there, so the bitmap has to start out empty for the
    // picture's see-through parts to stay so.
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    drawSmoothly(painter, QRectF(0, 0, scaled.width(), scaled.height()), picture);
    return scaled;
}

}  // namespace veltrix
