#include "VeltrixKit/Project/PixelSize.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/Text.h"

namespace veltrix {

std::string PixelSize::description() const { return std::to_string(width) + " \u00D7 " + std::to_string(height); }

bool PixelSize::isDrawable() const {
    return width <= largestPictureSide && height <= largestPictureSide &&
           static_cast<double>(width) * height <= largestPictureArea;
}

void decode(const json::Value& value, PixelSize& size) {
    const std::vector<json::Value> items = value.array();
    if (items.size() < 2) {
        value.fail(json::DecodingError::Kind::DataCorrupted, "Expected an array of width and height but found " +
                                                                 text::counted(items.size(), "element") + " instead.");
    }
    size.width = items[0].intValue();
    size.height = items[1].intValue();
}

json::Node encode(const PixelSize& size) {
    json::Node node = json::Node::array();
    node.push(size.width);
    node.push(size.height);
    return node;
}

}  // namespace veltrix
