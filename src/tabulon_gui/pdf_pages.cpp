/*
 * Renders each page of PDF bytes to an image through QPdfDocument and paints it onto an opaque
 * white RGB32 image. The pixel size is the page's point size times the given factor. A document
 * that does not reach Ready yields an empty list.
 */
#include "tabulon_gui/pdf_pages.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>

namespace tabulon {

QList<QImage> pdf_page_images(const QByteArray& pdf, qreal dots_per_point)
{
    // The bytes are copied because QBuffer takes a pointer to a non-const QByteArray, even when it
    // is only opened for reading.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QList<QImage> pages;
    if (document.status() != QPdfDocument::Status::Ready)
        return pages;
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF points = document.pagePointSize(page);
        // At 2 dots per point, an A4 page of 595 × 842 pt renders at 1190 × 1684 pixels.
        const QSize pixels(qRound(points.width() * dots_per_point), qRound(points.height() * dots_per_point));
        QImage image = document.render(page, pixels);
        // Pages render with a transparent background; paper is white.
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter(&paper).drawImage(0, 0, image);
        pages << paper;
    }
    return pages;
}

}  // namespace tabulon
