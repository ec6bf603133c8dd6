/*
 * Caches the probe's last answer, so reading isUp never runs the probe and listeners hear only a
 * real change.
 */
#include "VeltrixUI/Values/FrontSheet.h"

namespace veltrix::ui {

FrontSheet& FrontSheet::shared() {
    static FrontSheet* flag = new FrontSheet;
    return *flag;
}

void FrontSheet::setProbe(std::function<bool()> probe) {
    probe_ = std::move(probe);
    refresh();
}

void FrontSheet::refresh() {
    const bool up = probe_ && probe_();
    if (up == up_) return;
    up_ = up;
    emit isUpChanged();
}

}  // namespace veltrix::ui
