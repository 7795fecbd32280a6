#include "einvoice_reader/received_page.h"

#include "page_layout/invoice_layout.h"
#include "page_layout/layout_fonts.h"

namespace tabulon {

QByteArray received_page_pdf(const ReceivedInvoice& received)
{
    return _render_invoice(received.invoice, _register_fonts(), false);
}

}  // namespace tabulon
