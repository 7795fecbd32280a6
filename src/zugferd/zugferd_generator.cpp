#include "zugferd/zugferd_generator.h"

#include "zugferd/invoice_layout.h"
#include "zugferd/layout_fonts.h"

namespace tabulon {

ZUGFeRDGenerator::ZUGFeRDGenerator()
{
    _register_fonts();
}

QByteArray ZUGFeRDGenerator::_build_pdf(const Invoice& invoice) const
{
    return _render_invoice(invoice, _register_fonts());
}

}  // namespace tabulon
