/*
 * Sends one invoice by SMTP through libcurl, with its PDF and XML as attachments. deliver builds a
 * MimeMessage from the templates and stored settings, turns it into bytes and hands them to _send,
 * which checks the addresses, sets up one libcurl exchange and runs it. The read callback feeds
 * those bytes, the debug callback watches the server's replies, and the prerequest callback stops
 * any exchange that has not logged in; all three share one Exchange per send. A failure becomes a
 * German sentence that is kept in failure_ and logged together with libcurl's own text, and
 * deliver then returns false.
 */
#include "delivery/email_delivery.h"

#include "platform/logging.h"
#include "platform/system_clock.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <utility>

namespace tabulon {

namespace {

// What the callbacks of one exchange see and report.
struct Exchange {
    // The whole mail, owned by _send's caller and alive for the entire transfer; on_read walks
    // through it using sent as the offset.
    const QByteArray* message = nullptr;
    qsizetype sent = 0;
    // Set once a 235 reply (login accepted) is seen; on_prerequest lets MAIL FROM go out only when
    // this is true.
    bool authenticated = false;
    // Set by on_prerequest when it aborts; reason_for checks it before the libcurl code, which
    // then says nothing useful on its own.
    bool refused_unauthenticated = false;
    // The verb of the client's last command (MAIL, RCPT, DATA, ...).
    QByteArray last_command;
    // The server's first refusal (a 4xx or 5xx reply) and the command it answered; what comes
    // after it (QUIT) does not tell the user anything.
    QByteArray refused_reply;
    QByteArray refused_command;
};

// Reads the server's replies, and of the client's lines only the command verb: the rest of
// them may hold the credentials.
int on_debug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    if (type == CURLINFO_HEADER_OUT) {
        // Only the first four bytes are kept, so "AUTH PLAIN <secret>" leaves just "AUTH" and
        // "mail from:<x>" becomes "MAIL" after toUpper.
        const QByteArray line(data, static_cast<qsizetype>(std::min<size_t>(size, 4)));
        exchange->last_command = line.toUpper();
        return 0;
    }
    // CURLINFO_HEADER_IN carries the server's reply lines; body and TLS data are ignored.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    const QByteArray text(data, static_cast<qsizetype>(size));
    // One callback may hold several reply lines, such as a multi-line EHLO answer, so each line is
    // checked on its own.
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("235"))
            exchange->authenticated = true;
        // Only the first refusal is kept, paired with the verb that was current when it came. For
        // example, "550 no such user" after "RCPT" stores RCPT, and a later QUIT cannot overwrite
        // it.
        if ((line.startsWith('4') || line.startsWith('5')) && exchange->refused_reply.isEmpty()) {
            exchange->refused_reply = line;
            exchange->refused_command = exchange->last_command;
        }
    }
    return 0;
}

// Runs after greeting, TLS and login, before MAIL FROM. libcurl goes on without login when
// the server announces no AUTH; this is where such an exchange is stopped before anything
// of the mail leaves.
int on_prerequest(void* user, char*, char*, int, int)
{
    auto* exchange = static_cast<Exchange*>(user);
    if (exchange->authenticated)
        return CURL_PREREQFUNC_OK;
    // Aborting here makes curl_easy_perform fail before the envelope or any mail byte is sent.
    exchange->refused_unauthenticated = true;
    return CURL_PREREQFUNC_ABORT;
}

size_t on_read(char* buffer, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    // left reaches 0 after the last byte; returning 0 then tells libcurl the upload is finished.
    const qsizetype left = exchange->message->size() - exchange->sent;
    // Copies at most what libcurl's buffer holds (size * count). For example, a 100000-byte mail
    // with a 65536-byte buffer goes out in two calls, 65536 then 34464 bytes.
    const auto chunk = static_cast<qsizetype>(std::min(size * count, static_cast<size_t>(left)));
    std::copy_n(exchange->message->constData() + exchange->sent, chunk, buffer);
    exchange->sent += chunk;
    return static_cast<size_t>(chunk);
}

bool has_control(const QString& text)
{
    // Tests for C0 controls (below 0x20, which includes CR and LF) and DEL; other characters pass.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool valid_address(const QString& address)
{
    // Angle brackets are refused because libcurl places each address between < and > in MAIL FROM
    // and RCPT TO.
    return !has_control(address) && !address.contains(QLatin1Char('<'))
           && !address.contains(QLatin1Char('>'));
}

QString fill_template(QString text, const QString& invoice_number, const QString& date_text)
{
    text.replace(QLatin1String("{invoice_number}"), invoice_number);
    text.replace(QLatin1String("{invoice_date}"), date_text);
    return text;
}

// The reason in words the user can act on; libcurl's English text goes to the log only.
QString reason_for(CURLcode code, const Exchange& exchange, const QString& host, int port, long timeout)
{
    // Checked first, because this abort comes back as a callback error code that none of the cases
    // below would explain.
    if (exchange.refused_unauthenticated)
        return QStringLiteral("Der Mailserver bietet keine Anmeldung (SMTP AUTH) an – ohne Anmeldung wird "
                              "nicht gesendet.");
    const bool refused = !exchange.refused_reply.isEmpty();
    const QByteArray& command = exchange.refused_command;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Der Mailserver „%1“ wurde nicht gefunden – Servername prüfen.").arg(host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Der Mailserver „%1“ ist auf Port %2 nicht erreichbar.").arg(host).arg(port);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Zeitüberschreitung: Der Mailserver „%1“ hat %2 Sekunden lang nicht "
                              "geantwortet – passen Port und Verschlüsselung zusammen?")
            .arg(host)
            .arg(timeout);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Der Mailserver hat die Anmeldung abgelehnt – Benutzername und Passwort "
                              "prüfen.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("Der Mailserver bietet keine verschlüsselte Verbindung (STARTTLS) an – ohne "
                              "Verschlüsselung wird nicht gesendet.");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Das Zertifikat des Mailservers „%1“ ist nicht vertrauenswürdig oder gilt nicht "
                              "für diesen Namen.")
            .arg(host);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Die verschlüsselte Verbindung (TLS) zum Mailserver kam nicht zustande – "
                              "passen Port und Verschlüsselung zusammen?");
    default:
        break;
    }
    // The checks below run only for libcurl codes not handled above, and they map the refused
    // command to the step that failed.
    if (refused && command == "MAIL")
        return QStringLiteral("Der Mailserver hat die Absenderadresse abgelehnt.");
    if (refused && command == "RCPT")
        return QStringLiteral("Der Mailserver hat die Empfängeradresse abgelehnt.");
    // The body itself is sent as data, not as a command, so a refusal after some bytes were sent
    // still counts as the message being refused even when last_command was not updated.
    if (refused && (command == "DATA" || exchange.sent > 0))
        return QStringLiteral("Der Mailserver hat die Nachricht nicht angenommen.");
    if (refused && command == "AUTH")
        return QStringLiteral("Der Mailserver hat die Anmeldung abgelehnt – Benutzername und Passwort "
                              "prüfen.");
    if (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING)
        return QStringLiteral("Die Verbindung zum Mailserver wurde unterbrochen.");
    return QStringLiteral("Der Mailserver hat den Versand nicht angenommen.");
}

// The right side of a Message-ID: the sender's domain, as spam filters expect, else the
// server's name.
QByteArray message_id_domain(const QString& sender, const QString& host)
{
    static const QRegularExpression domain(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    const QString candidate = sender.section(QLatin1Char('@'), -1);
    if (sender.contains(QLatin1Char('@')) && domain.match(candidate).hasMatch())
        return candidate.toLatin1();
    return domain.match(host).hasMatch() ? host.toLatin1() : QByteArrayLiteral("localhost");
}

bool curl_ready()
{
    // The function-local static runs curl_global_init once, even across threads, and keeps the
    // result, so a failed init is not retried.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// One deleter type with an overload per libcurl handle kind, so each unique_ptr below frees its
// object with the matching cleanup call.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

EmailDelivery::EmailDelivery(QString smtp_host, int port, QString user, QString password,
                             QString from_address, QString recipient, QString subject_template,
                             QString body_template, bool use_tls, SmtpOptions options)
    : smtp_host_(std::move(smtp_host)),
      port_(port),
      user_(std::move(user)),
      password_(std::move(password)),
      from_address_(std::move(from_address)),
      recipient_(std::move(recipient)),
      subject_template_(std::move(subject_template)),
      body_template_(std::move(body_template)),
      use_tls_(use_tls),
      options_(std::move(options))
{
}

MimeMessage EmailDelivery::_build_message(const QString& invoice_number,
                                          const QString& invoice_date_text,
                                          const std::optional<QByteArray>& pdf_bytes,
                                          const std::optional<QByteArray>& xml_bytes,
                                          const QString& base_name) const
{
    // Without a base name the invoice number is made file-safe. For example, "2025/001 A" gives
    // "RE_2025-001_A", then ".pdf" or ".xml" is appended.
    QString name = base_name;
    if (name.isEmpty()) {
        QString number = invoice_number;
        number.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
        name = QStringLiteral("RE_") + number;
    }
    MimeMessage message;
    message.from = from_address_;
    message.to = recipient_;
    message.subject = fill_template(subject_template_, invoice_number, invoice_date_text);
    // Uses the clock from the options when one is set, else the system clock.
    message.date = options_.clock ? options_.clock->local_now() : SystemClock().local_now();
    message.message_id = "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@"
                         + message_id_domain(mailbox_addresses(from_address_).value(0), smtp_host_) + ">";
    message.body = fill_template(body_template_, invoice_number, invoice_date_text);
    // An absent or empty document adds no attachment, so a mail may carry only one of them or
    // none.
    if (pdf_bytes && !pdf_bytes->isEmpty())
        message.attachments.push_back({name + QStringLiteral(".pdf"), "application/pdf", *pdf_bytes});
    if (xml_bytes && !xml_bytes->isEmpty())
        message.attachments.push_back({name + QStringLiteral(".xml"), "application/xml", *xml_bytes});
    return message;
}

bool EmailDelivery::deliver(const QString& invoice_number, const QString& invoice_date_text,
                            const std::optional<QByteArray>& pdf_bytes,
                            const std::optional<QByteArray>& xml_bytes,
                            const QString& base_name)
{
    const QByteArray message =
        _build_message(invoice_number, invoice_date_text, pdf_bytes, xml_bytes, base_name).to_bytes();
    QString detail;
    // failure_ is empty after a successful send, so it always reflects the latest call.
    failure_ = _send(message, detail);
    if (!failure_.isEmpty()) {
        // The detail (libcurl's text) goes to the log only; failure_ stays in the user's words.
        const QString logged = detail.isEmpty() ? failure_ : QStringLiteral("%1 (%2)").arg(failure_, detail);
        qCCritical(lc_delivery).noquote() << QStringLiteral("E-Mail-Fehler: %1").arg(logged);
        return false;
    }
    qCInfo(lc_delivery).noquote()
        << QStringLiteral("E-Mail mit Rechnung '%1' gesendet an %2").arg(invoice_number, recipient_);
    return true;
}

QString EmailDelivery::_send(const QByteArray& message, QString& detail) const
{
    // Sending without a login is refused before any connection, matching on_prerequest's rule
    // during the exchange.
    if (user_.isEmpty())
        return QStringLiteral("Kein SMTP-Benutzer eingetragen – ohne Anmeldung wird nicht gesendet.");
    // A line break in an address text could add recipients or commands of its own.
    for (const QString& text : {recipient_, from_address_}) {
        if (has_control(text))
            return QStringLiteral("Ungültige E-Mail-Adresse: '%1'").arg(text.simplified());
    }
    // The raw texts were checked for control characters first, so parsing never sees a line break
    // that could become an extra command.
    const QStringList recipients = mailbox_addresses(recipient_);
    if (recipients.isEmpty())
        return QStringLiteral("Kein Empfänger angegeben.");
    const QStringList senders = mailbox_addresses(from_address_);
    const QString sender = senders.value(0);
    for (const QString& address : recipients + senders) {
        if (!valid_address(address))
            return QStringLiteral("Ungültige E-Mail-Adresse: '%1'").arg(address.simplified());
    }
    // An init failure is thrown rather than returned, unlike the address and server errors that
    // come back as text.
    if (!curl_ready())
        throw std::runtime_error("libcurl konnte nicht initialisiert werden.");

    const std::unique_ptr<CURLU, CurlDeleter> url(curl_url());
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!url || !curl)
        throw std::runtime_error("libcurl konnte nicht initialisiert werden.");

    // The host goes through curl's URL parser as a host part only, so a configured server
    // name cannot smuggle in a user, path or another scheme. The path names the EHLO domain.
    const QString host = smtp_host_.contains(QLatin1Char(':')) && !smtp_host_.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + smtp_host_ + QLatin1Char(']')
                             : smtp_host_;
    // With use_tls_ the scheme is smtp and CURLOPT_USE_SSL below forces STARTTLS; otherwise smtps
    // uses TLS from the first byte.
    if (curl_url_set(url.get(), CURLUPART_SCHEME, use_tls_ ? "smtp" : "smtps", 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_HOST, host.toUtf8().constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port_).constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PATH, "/mail", 0) != CURLUE_OK) {
        // Any part the URL parser rejects, for example a host with a '/' or a port outside its
        // range, ends here without connecting.
        return QStringLiteral("Ungültiger SMTP-Server oder Port: '%1:%2'").arg(smtp_host_, QString::number(port_));
    }

    std::unique_ptr<curl_slist, CurlDeleter> rcpt;
    for (const QString& address : recipients) {
        // curl_slist_append returns the list head; when the list already had entries, that is the
        // same pointer rcpt holds.
        curl_slist* next = curl_slist_append(rcpt.get(), address.toUtf8().constData());
        if (!next)
            throw std::bad_alloc();
        (void)rcpt.release();
        rcpt.reset(next);
    }

    Exchange exchange;
    exchange.message = &message;
    char error_buffer[CURL_ERROR_SIZE] = {};
    const QByteArray user = user_.toUtf8();
    const QByteArray password = password_.toUtf8();
    const QByteArray from = sender.toUtf8();
    const QByteArray ca_file = options_.ca_file.toUtf8();
    // Counts of zero or below become 1, so no limit is ever 0, which libcurl would read as no
    // timeout or its own default.
    const long timeout = std::max<long>(1, static_cast<long>(options_.timeout.count()));

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // STARTTLS is required: without it the exchange fails instead of going on in plain text.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 means the certificate must name the host it was reached under.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.constData());
#ifdef Q_OS_WIN
    // On Windows the system certificate store is used as well.
    curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, on_read);
    curl_easy_setopt(h, CURLOPT_READDATA, &exchange);
    // Gives libcurl the exact size, so it knows the length of the upload in advance.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // A server that stops reading the mail is given up after the same limit.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Fewer than 1 byte per second for timeout seconds aborts the transfer as timed out.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    // libcurl calls the debug callback only in verbose mode, and on_debug is where replies and the
    // 235 are seen.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, on_debug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, on_prerequest);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &exchange);
    // Closing right after the mail sends QUIT now rather than when the handle is dropped.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_OK)
        return QString();
    // The error buffer is filled by libcurl when it has details; when it is empty, the generic
    // text for the code is used.
    detail = QString::fromUtf8(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code));
    QString reason = reason_for(code, exchange, smtp_host_, port_, timeout);
    // The server's first refusing line is appended, because it often names the actual cause, for
    // example a rejected domain.
    if (!exchange.refused_reply.isEmpty())
        reason += QStringLiteral(" Antwort des Servers: %1").arg(QString::fromUtf8(exchange.refused_reply));
    return reason;
}

}  // namespace tabulon
