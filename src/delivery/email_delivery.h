#pragma once

#include "delivery/mime_message.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tabulon {

// Connection settings that are not part of a company's configuration.
struct SmtpOptions {
    // A PEM file of certificate authorities to trust instead of the system's; empty: the
    // system's trusted certificates. Verification itself can never be switched off.
    QString ca_file;
    // Limit for the connection and for every later wait for the server.
    std::chrono::seconds timeout{30};
    // Gives the mail its Date; none: the system's clock.
    std::shared_ptr<const Clock> clock;
};

// Sends one invoice as an e-mail over SMTP with STARTTLS (required, never opportunistic) or
// implicit TLS, always with SMTP AUTH. The password lives only in this object and never
// reaches a log.
class EmailDelivery
{
public:
    EmailDelivery(QString smtp_host, int port, QString user, QString password,
                  QString from_address, QString recipient, QString subject_template,
                  QString body_template, bool use_tls = true, SmtpOptions options = SmtpOptions());

    // The one field that may change between deliveries; several addresses are separated by
    // commas.
    void set_recipient(const QString& recipient) { recipient_ = recipient; }
    const QString& recipient() const { return recipient_; }

    // True when the server accepted the mail. Every SMTP or network failure is logged as
    // "E-Mail-Fehler: ..." at ERROR and gives false; failure() then tells why, in German.
    bool deliver(const QString& invoice_number, const QString& invoice_date_text,
                 const std::optional<QByteArray>& pdf_bytes,
                 const std::optional<QByteArray>& xml_bytes,
                 const QString& base_name = QString());

    // Why the last deliver failed, for the user (server not found or not reachable, login
    // refused, recipient refused, no STARTTLS, time-out, ...); empty after a success.
    const QString& failure() const { return failure_; }

    // The message deliver would send, built before any connection is opened.
    MimeMessage _build_message(const QString& invoice_number, const QString& invoice_date_text,
                               const std::optional<QByteArray>& pdf_bytes,
                               const std::optional<QByteArray>& xml_bytes,
                               const QString& base_name) const;

private:
    // Empty on success, otherwise the German reason; `detail` gets libcurl's own text for the log.
    QString _send(const QByteArray& message, QString& detail) const;

    QString smtp_host_;
    int port_;
    QString user_;
    QString password_;
    QString from_address_;
    QString recipient_;
    QString subject_template_;
    QString body_template_;
    bool use_tls_;
    SmtpOptions options_;
    QString failure_;
};

}  // namespace tabulon
