#pragma once

#include <QByteArray>
#include <QStringList>

namespace tabulon::test {

// The business terms of a UBL invoice as sorted "path = value" lines, normalised so that two
// invoices saying the same compare equal: numbers without trailing zeros, a trading name, an
// item description or an account name left out counts as the name it stands for, and the
// elements Tabulon writes of its own (customization, profile, card network) are left out.
QStringList business_terms(const QByteArray& ubl);

// The lines only one of the two lists has, each marked "-" (only in `expected`) or "+".
QStringList term_differences(const QStringList& expected, const QStringList& actual);

}  // namespace tabulon::test
