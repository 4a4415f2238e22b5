// Rendered pixels: whether a painted area shows a colour, within the
// shading and smoothing of the style. For tests that link Qt.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace testsupport {

// The sum of the three channels' differences.
inline int ColourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Whether a pixel of `area` lies closer than `tolerance` to `colour`.
inline bool ShowsColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (ColourDistance(image.pixelColor(x, y), colour) < tolerance) return true;
    return false;
}

}  // namespace testsupport
