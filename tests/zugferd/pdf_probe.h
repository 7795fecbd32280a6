#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace tabulon::test {

// Reads a PDF back with the command-line tools of poppler-utils. `available()` is false when
// they are not installed; tests then skip with that reason.
class PdfProbe
{
public:
    explicit PdfProbe(QByteArray pdf);

    static bool available();

    // Text of one page (1-based) or of all pages (0), laid out line by line as on the page.
    QString text(int page = 0) const;
    // Lines of `pdffonts` below its header.
    QStringList fonts() const;
    // Bounding boxes of the words on one page, in points from the top left of the page.
    QList<QRectF> word_boxes(int page) const;
    // Words of one page with their boxes, in reading order.
    QList<QPair<QString, QRectF>> words(int page) const;

private:
    QString run(const QString& program, const QStringList& arguments) const;

    QByteArray pdf_;
    QString path_;
};

}  // namespace tabulon::test
