// A Qt image as the decoders take it. Header only, so that the support
// library itself needs no Qt; for the tests that grab a window or a screen.
#ifndef GRIDLET_TESTS_SUPPORT_GRAY_IMAGE_QT_H
#define GRIDLET_TESTS_SUPPORT_GRAY_IMAGE_QT_H

#include <QImage>

#include <algorithm>
#include <cstddef>

#include "decode.h"

namespace gridlet::test {

// `source` in 8-bit grey, its rows without Qt's padding.
inline GrayImage gray_image(const QImage& source) {
    const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
    GrayImage image{gray.width(), gray.height(), {}};
    image.pixels.resize(static_cast<size_t>(gray.width()) * static_cast<size_t>(gray.height()));
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(),
                    image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * gray.width());
    return image;
}

}  // namespace gridlet::test

#endif  // GRIDLET_TESTS_SUPPORT_GRAY_IMAGE_QT_H
