#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QDateTime>

namespace veltrix {

CellRecord CaptureRunner::identifyingRecord(const Cell& cell, const DeviceContext& context,
                                            const std::optional<std::string>& profileName) const {
    CellRecord record;
    record.id = cell.id();
    record.frame = cell.frame.name;
    record.position = cell.position;
    record.locale = cell.locale;
    record.device = cell.deviceKey;
    record.appearance = cell.appearance;
    record.profile = profileName;
    record.state = cell.frame.state;
    record.simulator = CellRecord::Simulator{context.device.name, context.device.udid, context.device.runtime};
    record.app = CellRecord::App{bundle.project.app.bundleID, context.version.version, context.version.build,
                                 context.version.name};
    record.capturedAt = QDateTime::currentDateTimeUtc();
    return record;
}

PixelSize CaptureRunner::storeCapture(const Cell& cell, const DeviceContext& context,
                                      const std::optional<std::string>& profileName,
                                      const std::filesystem::path& lastFrame,
                                      const std::function<void(const CellRecord&)>& recordUnfinished) const {
    QImage image = Images::load(lastFrame);
    PixelSize size = Images::size(image);
    if (context.slot.expectedSize && *context.slot.expectedSize != size)
        throw VeltrixError::sizeMismatch(*context.slot.expectedSize, size);

    const std::filesystem::path destination = bundle.outputRoot() / cell.relativePath();
    std::filesystem::create_directories(destination.parent_path());
    if (std::filesystem::exists(destination)) {
        CellRecord unfinished = identifyingRecord(cell, context, profileName);
        unfinished.status = CellRecord::Status::failed;
        unfinished.error = std::string(CellRecord::interruptedSentence);
        unfinished.failure = FailureReason{FailureReason::Other{}};
        recordUnfinished(unfinished);
    }
    Images::writeOpaquePNG(image, destination);
    return size;
}

}  // namespace veltrix
