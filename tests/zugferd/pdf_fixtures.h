#pragma once

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabulon::test {

// One PDF page painted by Qt: its size and the text written near the top and bottom.
struct PaintedPage {
    QPageSize size = QPageSize(QPageSize::A4);
    QString text;
};

// A PDF painted with QPdfWriter, one page per entry (a letterhead or an Excel print stand-in).
QByteArray painted_pdf(const std::vector<PaintedPage>& pages);

// A one-page A4 PDF as an office program prints it (an Excel print, a letterhead made in a word
// processor): `text` and a half-transparent logo painted by Qt, the logo's image and soft mask
// asking for interpolation, the document information of such a print (title, creator, producer,
// creation date), and its objects packed into object streams behind a cross-reference stream.
QByteArray office_pdf(const QString& text);

// An image XObject for image_pdf: /Interpolate of the image and of its soft mask; none means
// the key (or the mask) is absent.
struct ImageSpec {
    std::optional<bool> interpolate;
    bool has_mask = false;
    std::optional<bool> mask_interpolate;
};

// A one-page PDF built with qpdf whose page uses the given images.
QByteArray image_pdf(const std::vector<ImageSpec>& images);

// A one-page PDF whose /Contents is an array of the given streams.
QByteArray content_array_pdf(const std::vector<std::string>& parts);

// A one-page PDF whose page content is an array whose last stream claims /FlateDecode but holds
// no zlib data: it opens, and fails only where its content must be decoded.
QByteArray undecodable_content_pdf();

// A PDF file with no pages at all.
QByteArray pageless_pdf();

// A one-page PDF written with qpdf whose text `text` is set in /Helvetica, a standard font that
// is named but not embedded (as an office program prints with a font it may not embed).
QByteArray helvetica_pdf(const std::string& text);

// `pdf` encrypted (AES-256, no user password: every reader opens it, PDF/A forbids it).
QByteArray encrypted_pdf(const QByteArray& pdf);

// `pdf` read with qpdf, changed by `change` and written again.
QByteArray changed_pdf(const QByteArray& pdf, const std::function<void(QPDF&)>& change);

// A PDF opened with qpdf for reading back; keeps its bytes alive as long as the document.
class ReadBack
{
public:
    explicit ReadBack(QByteArray pdf);

    QPDF& pdf() { return *pdf_; }
    QPDFObjectHandle root() { return pdf_->getRoot(); }
    std::vector<QPDFObjectHandle> pages();
    // The decoded data of a stream as bytes.
    static QByteArray data(QPDFObjectHandle stream);
    // The decoded content of a page (single stream only).
    QByteArray page_content(size_t index);

private:
    QByteArray bytes_;
    std::unique_ptr<QPDF> pdf_;
};

// Writes `bytes` to a file below the test program's temporary home and returns its path.
QString write_temp_file(const QString& name, const QByteArray& bytes);

}  // namespace tabulon::test
