#pragma once

#include "einvoice_reader/received_invoice.h"

namespace tabulon {

class XmlTree;

// Reads a UBL 2.1 Invoice or CreditNote (XRechnung 3.0, Peppol BIS 3) into the model: the
// counterpart of XRechnungGenerator, element for element, and what other senders add.
class UblReader
{
public:
    // Throws EInvoiceError when an amount or a date is unreadable.
    static ReceivedInvoice read(XmlTree& tree);
};

}  // namespace tabulon
