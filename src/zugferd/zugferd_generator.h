#pragma once

#include "invoice_parser/invoice.h"

#include <QByteArray>

namespace tabulon {

// The PDF stage of the pipeline. This part draws the visible invoice (the own layout); the
// full `generate` (Excel export first, letterhead, CII embedding, PDF/A finishing) builds on
// `_build_pdf`.
class ZUGFeRDGenerator
{
public:
    // Chooses the layout fonts on first use in the process (needs a QGuiApplication).
    ZUGFeRDGenerator();

    // The own layout of `invoice` as a plain A4 PDF: every TrueType font embedded as a subset,
    // no transparency, no document information dictionary. Throws LayoutError when it cannot
    // be drawn.
    QByteArray _build_pdf(const Invoice& invoice) const;
};

}  // namespace tabulon
