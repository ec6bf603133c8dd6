#include "VeltrixUI/Support/QuickLookSource.h"

namespace veltrix::ui {

void QuickLookList::show(const std::filesystem::path& item) {
    if (picture_ == item) return;
    picture_ = item;
    emit changed();
}

void QuickLookList::close() {
    if (!picture_ && items_.empty()) return;
    picture_.reset();
    items_.clear();
    emit changed();
}

void QuickLookList::open(std::filesystem::path picture, std::vector<std::filesystem::path> items) {
    if (picture_ == picture && items_ == items) return;
    picture_ = std::move(picture);
    items_ = std::move(items);
    emit changed();
}

}  // namespace veltrix::ui
