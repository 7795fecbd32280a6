#pragma once

#include "einvoice_reader/received_invoice.h"

#include <QByteArray>

namespace tabulon {

// The received invoice as a readable page, PDF bytes, drawn with the own layout without a
// letterhead, so that the seller's block and footer show, with units as German words and a
// closing line saying that it is a reading copy.
// Throws LayoutError.
QByteArray received_page_pdf(const ReceivedInvoice& received);

}  // namespace tabulon
