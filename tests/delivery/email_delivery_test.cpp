/*
 * Tests EmailDelivery in two ways: _build_message is called directly for the subject, body and
 * attachment names, and deliver runs against an SmtpPeer started in a given mode (starttls,
 * implicit, plain or starttls-noauth). The peer records each accepted mail as a JSON object, along
 * with the commands it received. LogCapture collects the log lines, which are searched for the
 * success or ERROR line and for any form of the password. The failure table builds one delivery
 * per case with a two-second timeout. It then checks the result, the single ERROR line, failure(),
 * the time taken, and that no MAIL command reached the peer.
 */
#include "delivery/email_delivery.h"

#include "log_capture.h"
#include "smtp_peer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tabulon;
using tabulon::test::LogCapture;
using tabulon::test::SmtpPeer;

namespace {

// Starts the peer or ends the test: the test is skipped when start reports something missing and
// fails otherwise. GTEST_SKIP and FAIL return from the enclosing function, so inside the case loop
// a failed start also ends every remaining case. The do/while(false) makes the macro a single
// statement after an if.
#define START_PEER(peer, mode)                                                          \
    do {                                                                                \
        QString reason_;                                                                \
        bool missing_;                                                                  \
        if (!(peer).start(mode, reason_, missing_)) {                                   \
            if (missing_)                                                               \
                GTEST_SKIP() << reason_.toStdString();                                  \
            FAIL() << reason_.toStdString();                                            \
        }                                                                               \
    } while (false)

// Builds 40 runs of 0..255, which is 10240 bytes, so the PDF attachment holds every byte value,
// including NUL, CR and LF, and must come back unchanged after encoding.
QByteArray all_byte_values()
{
    QByteArray bytes;
    for (int i = 0; i < 256 * 40; ++i)
        bytes.append(static_cast<char>(i % 256));
    return bytes;
}

// The peer hands over each part's payload as base64 in JSON; this turns it back into bytes for
// comparison.
QByteArray part_bytes(const QJsonObject& part)
{
    return QByteArray::fromBase64(part["payload_base64"].toString().toLatin1());
}

// Only the mail's Date is read from it.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime time) : time_(std::move(time)) {}
    std::chrono::steady_clock::time_point now() const override { return {}; }
    void sleep_for(std::chrono::milliseconds) override {}
    // now() stays at one point and sleep_for returns at once; local_now gives the fixed time that
    // ends up in the Date header.
    QDateTime local_now() const override { return time_; }

private:
    QDateTime time_;
};

SmtpOptions smtp_options(const QString& ca_file, int seconds)
{
    SmtpOptions options;
    options.ca_file = ca_file;
    options.timeout = std::chrono::seconds(seconds);
    return options;
}

// Defaults to the peer's credentials and to a fixed sender, recipient and templates. As the cases
// against the starttls peer show, use_tls true goes through STARTTLS, while the implicit peer is
// reached with false.
EmailDelivery make_delivery(const QString& host, int port, bool use_tls, SmtpOptions options,
                            const QString& password = QString::fromUtf8(SmtpPeer::PASSWORD),
                            const QString& user = SmtpPeer::USER)
{
    return EmailDelivery(host, port, user, password, "rechnung@example.org", "kunde@example.org",
                         "Rechnung {invoice_number}", "Ihre Rechnung {invoice_number} im Anhang.",
                         use_tls, std::move(options));
}

// Neither the password nor its base64 form (as AUTH PLAIN and LOGIN send it) may be logged.
void expect_no_secret(const LogCapture& log)
{
    const QByteArray password = QByteArray(SmtpPeer::PASSWORD);
    const QString plain = QString::fromLatin1(("\0" + QByteArray(SmtpPeer::USER) + "\0" + password).toBase64());
    // Every captured line is checked against the raw password, against its base64 form as LOGIN
    // sends it, and against the AUTH PLAIN form.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QString::fromUtf8(password))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(password.toBase64()))) << line.toStdString();
        EXPECT_FALSE(line.contains(plain)) << line.toStdString();
    }
}

// A loopback port that was free a moment ago and on which nobody listens.
int unused_port()
{
    // Binding to port 0 lets the system choose a free loopback port, which getsockname then reads
    // back. The socket is closed without listening, so connections to it are refused. Any failure
    // returns 0, which the caller rejects.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

TEST(EmailDeliveryMessage, TemplatesAndAttachmentNames)
{
    EmailDelivery delivery("smtp.example.org", 587, "u", "p", "a@example.org", "b@example.org",
                           "Rechnung {invoice_number} vom {invoice_date} {Kunde}",
                           "Text {invoice_number}/{invoice_date}");
    // With no base name given, the file names come from the invoice number: RE_ plus the number,
    // with / turned into - and the blank into _, so 2024/17 A gives RE_2024-17_A. Only
    // {invoice_number} and {invoice_date} are replaced; {Kunde} stays as typed.
    MimeMessage message = delivery._build_message("2024/17 A", "05.03.2024", QByteArray("p"), QByteArray("x"), QString());
    EXPECT_EQ(message.subject, "Rechnung 2024/17 A vom 05.03.2024 {Kunde}");
    EXPECT_EQ(message.body, "Text 2024/17 A/05.03.2024");
    ASSERT_EQ(message.attachments.size(), 2U);
    EXPECT_EQ(message.attachments[0].filename, "RE_2024-17_A.pdf");
    EXPECT_EQ(message.attachments[1].filename, "RE_2024-17_A.xml");

    // No PDF means one attachment, and a given base name is used as it is; the empty date leaves
    // two blanks in vom  {Kunde}.
    message = delivery._build_message("RE-17", QString(), std::nullopt, QByteArray("x"), "RE_Basis");
    EXPECT_EQ(message.subject, "Rechnung RE-17 vom  {Kunde}");
    ASSERT_EQ(message.attachments.size(), 1U);
    EXPECT_EQ(message.attachments[0].filename, "RE_Basis.xml");
    EXPECT_EQ(message.attachments[0].content_type, "application/xml");
}

TEST(EmailDeliverySmtp, StartTlsWithLoginDeliversParsableMimeMessage)
{
    SmtpPeer peer;
    START_PEER(peer, "starttls");
    QString reason;
    SmtpOptions options = smtp_options(test::test_certificates(reason)->ca_file, 10);
    // QTimeZone(3600) is UTC+1, so the fixed 09:07:03 on 5 March 2024 must appear as Tue, 05 Mar
    // 2024 09:07:03 +0100.
    options.clock = std::make_shared<FixedClock>(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), QTimeZone(3600)));
    // The recipient is empty here and set below; the sender carries a display name with non-ASCII
    // letters and an ampersand.
    EmailDelivery delivery("localhost", peer.port(), SmtpPeer::USER, QString::fromUtf8(SmtpPeer::PASSWORD),
                           "Müller & Söhne <rechnung@example.org>", "",
                           "Rechnung {invoice_number} vom {invoice_date} – Grüße",
                           "Sehr geehrte Damen und Herren,\n\nanbei Rechnung {invoice_number}.\n", true, options);
    // Two addresses in one string: the envelope gets both bare addresses, while the To header
    // keeps the string as given.
    delivery.set_recipient("a@example.org, Zweiter Empfänger <b@example.org>");
    const QByteArray pdf = all_byte_values();
    const QByteArray xml = "<?xml version=\"1.0\"?><Rechnung>Müller</Rechnung>";

    LogCapture log;
    ASSERT_TRUE(delivery.deliver("RE-17", "05.03.2024", pdf, xml, "RE_Müller_17"));

    const QList<QJsonObject> mails = peer.mails();
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject mail = mails[0];
    EXPECT_EQ(mail["login"].toString(), SmtpPeer::USER);
    EXPECT_EQ(mail["ehlo"].toString(), "mail");
    EXPECT_EQ(mail["mail_from"].toString(), "rechnung@example.org");
    EXPECT_EQ(mail["rcpt_tos"].toArray(), (QJsonArray{"a@example.org", "b@example.org"}));
    // The header names are checked in order, and only the seven listed may appear.
    EXPECT_EQ(mail["header_names"].toArray(),
              (QJsonArray{"From", "To", "Subject", "Date", "Message-ID", "MIME-Version", "Content-Type"}));
    EXPECT_EQ(mail["date"].toString(), "Tue, 05 Mar 2024 09:07:03 +0100");
    // A UUID-shaped id of 36 hex digits and hyphens, at the sender's domain.
    EXPECT_TRUE(QRegularExpression("^<[0-9a-f-]{36}@example\\.org>$").match(mail["message_id"].toString()).hasMatch())
        << mail["message_id"].toString().toStdString();
    EXPECT_EQ(mail["subject"].toString(), "Rechnung RE-17 vom 05.03.2024 – Grüße");
    EXPECT_EQ(mail["from"].toString(), "Müller & Söhne <rechnung@example.org>");
    EXPECT_EQ(mail["to"].toString(), "a@example.org, Zweiter Empfänger <b@example.org>");
    EXPECT_EQ(mail["content_type"].toString(), "multipart/mixed");
    EXPECT_TRUE(mail["defects"].toArray().isEmpty());

    const QJsonArray parts = mail["parts"].toArray();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject()["content_type"].toString(), "text/plain");
    EXPECT_EQ(parts[0].toObject()["charset"].toString(), "utf-8");
    // The body's bare LF line ends go out as CRLF.
    EXPECT_EQ(QString::fromUtf8(part_bytes(parts[0].toObject())),
              "Sehr geehrte Damen und Herren,\r\n\r\nanbei Rechnung RE-17.\r\n");
    EXPECT_EQ(parts[1].toObject()["content_type"].toString(), "application/pdf");
    EXPECT_EQ(parts[1].toObject()["disposition"].toString(), "attachment");
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), "RE_Müller_17.pdf");
    EXPECT_EQ(part_bytes(parts[1].toObject()), pdf);
    EXPECT_EQ(parts[2].toObject()["content_type"].toString(), "application/xml");
    EXPECT_EQ(parts[2].toObject()["filename"].toString(), "RE_Müller_17.xml");
    EXPECT_EQ(part_bytes(parts[2].toObject()), xml);

    // The success line names the recipients as set, not as bare addresses.
    EXPECT_TRUE(log.lines().contains(
        "INFO: E-Mail mit Rechnung 'RE-17' gesendet an a@example.org, Zweiter Empfänger <b@example.org>"));
    expect_no_secret(log);
}

TEST(EmailDeliverySmtp, ImplicitTlsSendsOnlyTheGivenAttachments)
{
    SmtpPeer peer;
    START_PEER(peer, "implicit");
    QString reason;
    EmailDelivery delivery =
        make_delivery("localhost", peer.port(), false, smtp_options(test::test_certificates(reason)->ca_file, 10));
    struct Case {
        std::optional<QByteArray> pdf;
        std::optional<QByteArray> xml;
        QStringList types;
    };
    // An empty PDF counts as none, so the third mail has only the text part. The same delivery
    // object sends all three mails.
    const Case cases[] = {
        {QByteArray("%PDF"), std::nullopt, {"text/plain", "application/pdf"}},
        {std::nullopt, QByteArray("<x/>"), {"text/plain", "application/xml"}},
        {QByteArray(), std::nullopt, {"text/plain"}},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(delivery.deliver("2024/17 A", "", c.pdf, c.xml));

    const QList<QJsonObject> mails = peer.mails();
    ASSERT_EQ(mails.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QStringList types;
        for (const QJsonValue part : mails[i]["parts"].toArray())
            types << part.toObject()["content_type"].toString();
        EXPECT_EQ(types, cases[i].types) << i;
        EXPECT_EQ(mails[i]["subject"].toString(), "Rechnung 2024/17 A");
        EXPECT_EQ(mails[i]["ehlo"].toString(), "mail");
    }
    // The XML of the second mail is named after the invoice number, since no base name is given.
    EXPECT_EQ(mails[1]["parts"].toArray()[1].toObject()["filename"].toString(), "RE_2024-17_A.xml");
}

TEST(EmailDeliverySmtp, HeaderValuesCannotAddHeadersOrRecipients)
{
    SmtpPeer peer;
    START_PEER(peer, "starttls");
    QString reason;
    EmailDelivery delivery =
        make_delivery("localhost", peer.port(), true, smtp_options(test::test_certificates(reason)->ca_file, 10));
    // The invoice number reaches the subject, and the CR LF in it must not start a new header: the
    // header list and the single recipient stay as they would be without it.
    ASSERT_TRUE(delivery.deliver("RE-1\r\nBcc: boese@example.org", "", std::nullopt, std::nullopt));
    const QList<QJsonObject> mails = peer.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["header_names"].toArray(),
              (QJsonArray{"From", "To", "Subject", "Date", "Message-ID", "MIME-Version", "Content-Type"}));
    EXPECT_EQ(mails[0]["rcpt_tos"].toArray(), QJsonArray{"kunde@example.org"});

    EmailDelivery injected = make_delivery("localhost", peer.port(), true,
                                           smtp_options(test::test_certificates(reason)->ca_file, 10));
    // A CR LF in the recipient makes deliver return false, and the peer still holds only the first
    // mail.
    injected.set_recipient("kunde@example.org\r\nRCPT TO:<boese@example.org>");
    EXPECT_FALSE(injected.deliver("RE-2", "", std::nullopt, std::nullopt));
    EXPECT_EQ(peer.mails().size(), 1);
}

TEST(EmailDeliverySmtp, FailuresReturnFalseWithErrorLineAndSendNothing)
{
    QString reason;
    // test_certificates gives null and a reason when the certificates cannot be provided; the
    // cases below need its CA file.
    if (!test::test_certificates(reason))
        FAIL() << reason.toStdString();
    const QString ca = test::test_certificates(reason)->ca_file;
    const QString password = QString::fromUtf8(SmtpPeer::PASSWORD);

    // A port on which nobody listens any more.
    const int closed_port = unused_port();
    ASSERT_GT(closed_port, 0);

    // max_seconds bounds the time deliver may take, measured against the two-second timeout every
    // case is given. expected is matched anywhere in the ERROR line, reason only at the start of
    // failure().
    struct Case {
        const char* label;
        const char* mode;         // server to start, or "" for none
        QString host;
        bool use_tls;
        QString ca_file;
        QString password;
        QString user;
        QString expected;         // part of the ERROR line
        QString reason;           // start of the reason for the user
        int max_seconds;
    };
    const QString closed = QString::number(closed_port);
    // The implicit peer reached through STARTTLS ends on the timeout, hence 2 Sekunden in the
    // reason. The host with a slash and %1 must appear literally in the ERROR line, %1 included,
    // followed by a colon and the port.
    const Case cases[] = {
        {"wrong password", "starttls", "localhost", true, ca, "falsch", SmtpPeer::USER, "535",
         "Der Mailserver hat die Anmeldung abgelehnt – Benutzername und Passwort prüfen. Antwort des Servers: 535",
         15},
        {"server announces no AUTH", "starttls-noauth", "localhost", true, ca, password, SmtpPeer::USER,
         "keine Anmeldung", "Der Mailserver bietet keine Anmeldung (SMTP AUTH) an", 15},
        {"server without STARTTLS", "plain", "localhost", true, ca, password, SmtpPeer::USER,
         "E-Mail-Fehler: ", "Der Mailserver bietet keine verschlüsselte Verbindung (STARTTLS) an", 15},
        {"certificate for another host name", "starttls", "127.0.0.1", true, ca, password, SmtpPeer::USER,
         "E-Mail-Fehler: ", "Das Zertifikat des Mailservers „127.0.0.1“ ist nicht vertrauenswürdig", 15},
        {"authority not trusted by the system", "implicit", "localhost", false, "", password,
         SmtpPeer::USER, "E-Mail-Fehler: ", "Das Zertifikat des Mailservers „localhost“", 15},
        {"implicit TLS server reached with STARTTLS", "implicit", "localhost", true, ca, password,
         SmtpPeer::USER, "E-Mail-Fehler: ", "Zeitüberschreitung: Der Mailserver „localhost“ hat 2 Sekunden", 10},
        {"nobody listening", "", "localhost", true, ca, password, SmtpPeer::USER, "E-Mail-Fehler: ",
         "Der Mailserver „localhost“ ist auf Port " + closed + " nicht erreichbar.", 10},
        {"no user name", "starttls", "localhost", true, ca, password, "", "Kein SMTP-Benutzer",
         "Kein SMTP-Benutzer eingetragen", 5},
        {"server name that is no host name", "", "mail/%1.example", true, ca, password, SmtpPeer::USER,
         "Ungültiger SMTP-Server oder Port: 'mail/%1.example:", "Ungültiger SMTP-Server", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SmtpPeer peer;
        int port = closed_port;
        // An empty mode starts no peer, so the delivery goes to the closed port; the unstarted
        // peer is still checked below for mails and commands.
        if (*c.mode) {
            START_PEER(peer, c.mode);
            port = peer.port();
        }
        EmailDelivery delivery =
            make_delivery(c.host, port, c.use_tls, smtp_options(c.ca_file, 2), c.password, c.user);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(delivery.deliver("RE-1", "", QByteArray("%PDF"), std::nullopt));
        EXPECT_LT(clock.elapsed(), c.max_seconds * 1000);
        // Each failure must produce exactly one ERROR line, with the expected detail in it.
        const QStringList errors = log.lines().filter("ERROR: E-Mail-Fehler: ");
        ASSERT_EQ(errors.size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(errors[0].contains(c.expected)) << errors[0].toStdString();
        EXPECT_TRUE(delivery.failure().startsWith(c.reason)) << delivery.failure().toStdString();
        EXPECT_TRUE(peer.mails().isEmpty());
        // The failure must come before the envelope, so the peer must have seen no MAIL command.
        EXPECT_FALSE(peer.commands().contains("MAIL")) << peer.commands().toStdString();
        expect_no_secret(log);
    }
}

// Without a sender address the mail still goes out, with an empty "From" and the null
// envelope sender "<>".
TEST(EmailDeliverySmtp, EmptySenderGivesEmptyFromAndNullEnvelopeSender)
{
    SmtpPeer peer;
    START_PEER(peer, "starttls");
    QString reason;
    EmailDelivery delivery("localhost", peer.port(), SmtpPeer::USER, QString::fromUtf8(SmtpPeer::PASSWORD),
                                 QString(), "kunde@example.org", "Rechnung {invoice_number}", "Text", true,
                                 smtp_options(test::test_certificates(reason)->ca_file, 10));
    ASSERT_TRUE(delivery.deliver("RE-1", "", QByteArray("%PDF"), std::nullopt));
    const QList<QJsonObject> mails = peer.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["mail_from"].toString(), "<>");
    EXPECT_EQ(mails[0]["from"].toString(), "");
    // The From header stays first even when it is empty.
    EXPECT_EQ(mails[0]["header_names"].toArray().first().toString(), "From");
    EXPECT_EQ(mails[0]["rcpt_tos"].toArray(), QJsonArray{"kunde@example.org"});
}

TEST(EmailDeliverySmtp, RefusedRecipientIsNamedAsSuch)
{
    SmtpPeer peer;
    START_PEER(peer, "starttls");
    QString reason;
    EmailDelivery delivery = make_delivery("localhost", peer.port(), true,
                                           smtp_options(test::test_certificates(reason)->ca_file, 10));
    // The peer refuses this mailbox with 550 5.1.1; failure() names the recipient as the cause and
    // quotes the server's answer.
    delivery.set_recipient("unbekannt@example.org");
    EXPECT_FALSE(delivery.deliver("RE-1", "", QByteArray("%PDF"), std::nullopt));
    EXPECT_EQ(delivery.failure(),
              "Der Mailserver hat die Empfängeradresse abgelehnt. Antwort des Servers: 550 5.1.1 Mailbox unbekannt");
    EXPECT_TRUE(peer.mails().isEmpty());

    // Once the recipient is changed the same object delivers, and failure() is empty again, so a
    // success clears the earlier reason.
    delivery.set_recipient("kunde@example.org");
    EXPECT_TRUE(delivery.deliver("RE-1", "", QByteArray("%PDF"), std::nullopt));
    EXPECT_TRUE(delivery.failure().isEmpty());
}
