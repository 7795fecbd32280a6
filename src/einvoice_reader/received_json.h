#pragma once

#include "einvoice_reader/received_check.h"
#include "einvoice_reader/received_invoice.h"

#include <QJsonObject>
#include <QString>

namespace tabulon {

// A received invoice as `tabulon-convert --read` prints it: the file, its syntax and profile, the
// invoice as read (amounts and quantities as exact decimal texts with a point, dates as
// YYYY-MM-DD, empty fields left out), `valid`, `errors` and `hints`.
QJsonObject received_to_json(const QString& file, const ReceivedInvoice& received, const ReceivedVerdict& verdict);

// A file that could not be read: `file`, `valid` false and the refusal as `error`.
QJsonObject refusal_to_json(const QString& file, const QString& error);

}  // namespace tabulon
