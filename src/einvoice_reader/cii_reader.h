#pragma once

#include "einvoice_reader/received_invoice.h"

namespace tabulon {

class XmlTree;

// Reads a UN/CEFACT Cross Industry Invoice (ZUGFeRD/Factur-X from MINIMUM to EXTENDED,
// XRechnung CII) into the model: the counterpart of generate_cii, element for element, and what
// other senders add. The smaller profiles have no lines; the invoice then has none either.
class CiiReader
{
public:
    // Throws EInvoiceError when an amount or a date is unreadable.
    static ReceivedInvoice read(XmlTree& tree);
};

}  // namespace tabulon
