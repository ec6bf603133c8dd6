#pragma once

#include <QByteArray>

class QImage;

namespace standin {

// Encodes a screenshot as PNG for speed: screens are taken back to back while
// the engine waits for them to settle, and Qt's writer (adaptive filtering,
// no choice of filter) takes several times as long for a similar size. The
// file carries 72 dpi and the sRGB mark. Returns empty bytes on failure.
QByteArray encodeScreenshotPng(const QImage& image);

}  // namespace standin
