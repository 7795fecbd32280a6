#pragma once

#include "invoice_parser/invoice.h"

#include <QStringList>

namespace tabulon::test {

enum class WrittenAs { Ubl, Cii };

// The fields of `read` (an invoice read back from what we wrote) that differ from `written`, the
// invoice it was written from, as "field: geschrieben …, gelesen …". Compared as the files state
// them: amounts to the cent, quantities by value, the effective category of every line, the
// writers' fallbacks for empty fields, and only what the syntax has a place for (the CII names
// no buyer phone and no buyer e-mail beside an electronic address; the UBL one buyer identifier).
QStringList read_back_differences(const Invoice& written, const Invoice& read, WrittenAs syntax);

}  // namespace tabulon::test
