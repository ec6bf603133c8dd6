#pragma once
// Reads one mirror stream on a thread of its own and hands the newest
// decoded picture to the recorder's model; a picture still waiting is replaced.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixUI/Recorder/RecorderModel.h"

#include <QImage>
#include <QPointer>

#include <mutex>
#include <string>
#include <thread>

namespace veltrix::ui {

class MirrorReader {
public:
    MirrorReader(RecorderModel* model, RecorderModel::Frames frames, std::string udid);
    ~MirrorReader();

    // Ends the stream and waits for the thread, unless called on it.
    void stop();
    // Ends the stream without waiting.
    void requestStop();

private:
    void read(const RecorderModel::Frames& frames, const std::string& udid, const Cancellation& cancellation);
    void hand(QImage picture);

    QPointer<RecorderModel> model_;
    std::mutex mutex_;
    QImage newest_;
    bool posted_ = false;
    std::jthread thread_;
};

}  // namespace veltrix::ui
