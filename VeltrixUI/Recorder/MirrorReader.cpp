/*
 * Runs a blocking loop on its own thread that pulls JPEG data, decodes it and leaves the picture
 * in a one-place mailbox under the mutex. A callback posted to the model empties the mailbox, so a
 * slow main thread skips pictures instead of queueing them. A stream that ends or fails without
 * being cancelled is reported through mirrorEnded, and the model decides about a restart.
 */
#include "VeltrixUI/Recorder/MirrorReader.h"

#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Task.h"

#include <optional>
#include <utility>

namespace veltrix::ui {

MirrorReader::MirrorReader(RecorderModel* model, RecorderModel::Frames frames, std::string udid) : model_(model) {
    thread_ = std::jthread([this, frames = std::move(frames), udid = std::move(udid)](std::stop_token stop) {
        read(frames, udid, Cancellation(stop));
    });
}

MirrorReader::~MirrorReader() { stop(); }

void MirrorReader::stop() {
    thread_.request_stop();
    // A thread can't join itself, so a call from the reading thread only asks for the stop.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void MirrorReader::requestStop() { thread_.request_stop(); }

void MirrorReader::read(const RecorderModel::Frames& frames, const std::string& udid,
                        const Cancellation& cancellation) {
    std::optional<std::string> error;
    try {
        RecorderModel::FrameStream next = frames(udid);
        while (auto data = next(cancellation)) {
            QImage picture;
            if (!picture.loadFromData(*data, "JPG")) continue;
            hand(std::move(picture));
        }
    } catch (const Cancelled&) {
        return;
    } catch (const std::exception& failure) {
        error = plainText(failure);
    }
    if (cancellation.isCancelled()) return;
    onMainThread(model_, [model = model_, error] { model->mirrorEnded(error); });
}

void MirrorReader::hand(QImage picture) {
    std::lock_guard lock(mutex_);
    newest_ = std::move(picture);
    // While one callback is pending, later pictures just replace newest_, and that callback takes
    // the latest.
    if (posted_) return;
    posted_ = true;
    // Runs only while the model lives; a reader the model replaced may be gone.
    onMainThread(model_, [this, model = model_] {
        if (model->mirror_.get() != this) return;
        QImage picture;
        {
            std::lock_guard lock(mutex_);
            picture = std::move(newest_);
            newest_ = QImage();
            posted_ = false;
        }
        if (!picture.isNull()) model->setFrame(std::move(picture));
    });
}

}  // namespace veltrix::ui
