#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace tabulon {

// The pages of a PDF as images, `dots_per_point` pixels for each point (1 pt = 1/72 inch), on
// white. Empty when the bytes are no readable PDF. Needs a QGuiApplication.
QList<QImage> pdf_page_images(const QByteArray& pdf, qreal dots_per_point);

}  // namespace tabulon
