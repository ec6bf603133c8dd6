#include "VeltrixKit/Project/AppStoreSizes.h"

namespace veltrix::AppStoreSizes {

namespace {

Category make(std::string name, std::string display, std::string slotKey, std::vector<PixelSize> portrait,
              std::vector<PixelSize> further = {}) {
    Category c{std::move(name), portrait, std::move(display), std::move(slotKey)};
    for (const auto& size : portrait) c.sizes.push_back({size.height, size.width});
    c.sizes.insert(c.sizes.end(), further.begin(), further.end());
    return c;
}

}  // namespace

const std::vector<Category>& categories() {
    static const std::vector<Category> table{
        make("iPhone Duo, outer display", "Duo outer", "iphone-duo-outer", {{1398, 2034}}),
        make("iPhone Duo, inner display", "Duo inner", "iphone-duo-inner", {{2007, 2853}}),
        make("iPhone with Dynamic Island, large display", "6.9\u2033", "iphone-6.9",
             {{1260, 2736}, {1290, 2796}, {1320, 2868}}),
        make("iPhone with Face ID, large display", "6.5\u2033", "iphone-6.5", {{1284, 2778}, {1242, 2688}}),
        make("iPhone with Dynamic Island, medium display", "6.3\u2033", "iphone-6.3", {{1179, 2556}, {1206, 2622}}),
        make("iPhone with Face ID, medium display", "6.1\u2033", "iphone-6.1",
             {{1170, 2532}, {1125, 2436}, {1080, 2340}}),
        make("iPhone with Home Button, large display", "5.5\u2033", "iphone-5.5", {{1242, 2208}}),
        make("iPhone with Home Button, medium display", "4.7\u2033", "iphone-4.7", {{750, 1334}}),
        make("iPhone with Home Button, 4-inch display", "4\u2033", "iphone-4", {{640, 1136}},
             {{640, 1096}, {1136, 600}}),
        make("iPhone with Home Button, 3.5-inch display", "3.5\u2033", "iphone-3.5", {{640, 960}},
             {{640, 920}, {960, 600}}),
        make("iPad 13-inch display", "13\u2033", "ipad-13", {{2064, 2752}, {2048, 2732}}),
        make("iPad 11-inch display", "11\u2033", "ipad-11", {{1488, 2266}, {1668, 2420}, {1668, 2388}, {1640, 2360}}),
        make("iPad 10.5-inch display", "10.5\u2033", "ipad-10.5", {{1668, 2224}}),
        make("iPad 9.7-inch display", "9.7\u2033", "ipad-9.7", {{1536, 2048}, {768, 1024}},
             {{1536, 2008}, {2048, 1496}, {768, 1004}, {1024, 748}}),
    };
    return table;
}

std::optional<Category> category(const PixelSize& size) {
    for (const auto& c : categories())
        for (const auto& s : c.sizes)
            if (s == size) return c;
    return std::nullopt;
}

bool isAccepted(const PixelSize& size) { return category(size).has_value(); }

}  // namespace veltrix::AppStoreSizes
