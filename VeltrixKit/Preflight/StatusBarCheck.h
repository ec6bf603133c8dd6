#pragma once
// Status bars that differ within a set: how two overrides differ, the bit
// mask of a screenshot's status-bar strip (cached by the file's identity), and
// which masks of a group stand out from the usual one.

#include "VeltrixKit/Project/StatusBar.h"

#include <QImage>

#include <atomic>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrix {

struct StatusBarCheck {
    static constexpr int maskCacheLimit = 2000;           // paths
    static constexpr std::size_t outlierCacheLimit = 64;  // keys
    static constexpr double outlierDistance = 0.15;
    static constexpr double densityLimit = 0.3;  // masks this full are mostly picture, not status bar

    // The strip's foreground at half resolution; pixel (x, y) is bit
    // y × width + x, least significant bit first, the last word zero-padded.
    struct Mask {
        int width = 0;
        int height = 0;
        std::vector<std::uint64_t> words{};

        Mask() = default;
        Mask(int width, int height, const std::vector<bool>& bits);

        // Differing bits over set bits, from 0 to 1; 1 for another size, 0 when both are empty.
        double distance(const Mask& other) const;
        std::size_t ones() const;
        // 64-bit FNV-1a over the words, which names a strip in a problem's text.
        std::uint64_t hash() const;

        bool operator==(const Mask&) const = default;
    };

    // Capture id and its mask.
    using Masks = std::vector<std::pair<std::string, Mask>>;
    // The same without copies: a set's captures often share one mask.
    using MaskViews = std::vector<std::pair<std::string, const Mask*>>;
    // Outlier capture id to the id of a capture that shows the usual status bar.
    using Outliers = std::map<std::string, std::string>;

    static int stripHeight(int width, int height);
    static std::optional<Mask> mask(const QImage& image);
    // The mask of a strip already cut from the top of a screenshot.
    static std::optional<Mask> stripMask(const QImage& strip);
    // The top rows of a screenshot file as the strip needs them: decoding
    // stops after the strip for a PNG; other files are decoded whole. None
    // for a picture too small for a strip; throws VeltrixError::imageUnreadable.
    static std::optional<QImage> strip(const std::filesystem::path& file);

    // Decodes whole screenshots, as before strips were read on their own;
    // the preflight benchmark sets it to compare both ways.
    static inline std::atomic<bool> decodeWholeScreenshots{false};

    // The driver passes the resolved path of a capture's screenshot; the
    // result is its mask with the file's identity, through the mask cache.
    // `undecodable`, when given, tells a file that doesn't decode from a
    // picture too small for a strip.
    static std::optional<std::pair<Mask, std::string>> mask(const std::filesystem::path& file,
                                                            bool* undecodable = nullptr);
    // Modification time since 2001-01-01 UTC in shortest form with a decimal
    // point, a slash and the size ("0.0/0" parts when unknown); none for a missing file.
    static std::optional<std::string> identity(const std::filesystem::path& file);

    // The driver passes one device and appearance's masks and the key naming
    // the output folder, the group and every mask's capture and identity.
    static Outliers outliers(const Masks& masks, const std::optional<std::string>& key);
    static Outliers outliers(const MaskViews& masks, const std::optional<std::string>& key);

    // The driver passes a capture's override and the majority's: the fields
    // that differ, "label a, not b" joined by "; " ("" when none differ).
    static std::string difference(const StatusBar& capture, const StatusBar& reference);

private:
    static Outliers compare(const MaskViews& masks);
};

}  // namespace veltrix
