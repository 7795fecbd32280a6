// Fuzz target for received e-invoices: any bytes, as XML or as PDF, give an invoice and its
// check or an EInvoiceError, never a crash, a hang or a runaway allocation.
#include "fuzz_input.h"

#include "einvoice_reader/einvoice_error.h"
#include "einvoice_reader/einvoice_reader.h"
#include "einvoice_reader/received_check.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_quiet_logs();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const tabulon::ReceivedInvoice received = tabulon::EInvoiceReader::read_bytes(bytes, QStringLiteral("fuzz.xml"));
        (void)tabulon::ReceivedCheck::check(received);
    } catch (const tabulon::EInvoiceError&) {
    }
    return 0;
}
