// The program without the GUI library: whatever must be drawn is done by its
// drawing twin, which runs the same command from the start.

#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/SystemScreen.h"

namespace standin {

QByteArray drawnScreenshot(const Device&, DeviceState&) { handOverToDrawing(); }

int streamVideo(const Device&, double, double, double) { handOverToDrawing(); }

}  // namespace standin
