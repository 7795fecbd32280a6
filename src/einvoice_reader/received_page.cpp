#include "einvoice_reader/received_page.h"

#include "invoice_parser/unit_code.h"
#include "page_layout/invoice_layout.h"
#include "page_layout/layout_fonts.h"

namespace tabulon {

QByteArray received_page_pdf(const ReceivedInvoice& received)
{
    // The file carries unit codes; its reader wants the words a German invoice prints.
    Invoice shown = received.invoice;
    for (LineItem& item : shown.line_items) {
        item.unit = unit_display_name(item.unit);
    }
    return _render_invoice(shown, _register_fonts(), false,
                           QStringLiteral("Lesefassung einer empfangenen E-Rechnung, von Tabulon gezeichnet – "
                                          "maßgeblich sind die Daten der E-Rechnung."));
}

}  // namespace tabulon
