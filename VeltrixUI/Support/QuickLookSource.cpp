/*
 * Holds a preview's state as a picture, its items and their captions, and emits changed only when
 * a call alters something. Captions pair with items by position, so open and close replace all
 * three together, while show moves only the picture.
 */
#include "VeltrixUI/Support/QuickLookSource.h"

#include <algorithm>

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
    captions_.clear();
    emit changed();
}

std::optional<std::string> QuickLookList::caption() const {
    if (!picture_) return std::nullopt;
    const auto found = std::find(items_.begin(), items_.end(), *picture_);
    // A picture outside the items, or a caption list shorter than the items, gives none.
    const auto index = static_cast<std::size_t>(found - items_.begin());
    if (found == items_.end() || index >= captions_.size()) return std::nullopt;
    return captions_[index];
}

void QuickLookList::open(std::filesystem::path picture, std::vector<std::filesystem::path> items,
                         std::vector<std::string> captions) {
    if (picture_ == picture && items_ == items && captions_ == captions) return;
    picture_ = std::move(picture);
    items_ = std::move(items);
    captions_ = std::move(captions);
    emit changed();
}

}  // namespace veltrix::ui
