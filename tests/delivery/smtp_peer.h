#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tabulon::test {

// A throw-away certificate authority and a server certificate for "localhost" only, made with
// openssl once per test program.
struct TestCertificates {
    QString ca_file;
    QString cert_file;
    QString key_file;
};

// Null with `reason` set when openssl is missing or fails.
const TestCertificates* test_certificates(QString& reason);

// The SMTP server of data/smtp_server.py on 127.0.0.1 and a free port, for one test.
class SmtpPeer
{
public:
    // mode: "starttls", "implicit", "starttls-noauth" or "plain" (no TLS at all). Accepts user "rechnung" with
    // password PASSWORD.
    static constexpr const char* USER = "rechnung";
    static constexpr const char* PASSWORD = "geheim-Ä1";

    SmtpPeer() = default;
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    // False with `reason` when the server cannot be started; `missing_tool` tells whether a
    // tool is not installed at all.
    bool start(const QString& mode, QString& reason, bool& missing_tool);
    int port() const { return port_; }

    // The mails received so far, parsed back by Python's email module.
    QList<QJsonObject> mails() const;
    // The MAIL commands the server saw.
    QString commands() const;

private:
    QTemporaryDir out_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

}  // namespace tabulon::test
