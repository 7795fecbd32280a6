/*
 * Starts a Python SMTP test server as a child process, using certificates that openssl makes once.
 * It learns the server's port from the first line the server prints, and reads back what it
 * received from files the server writes into a temporary folder. test_certificates builds a
 * throw-away CA and a localhost server certificate on its first call and returns the same paths on
 * later calls. SmtpPeer::start depends on those certificates, and mails and commands have content
 * only after start has succeeded. The destructor kills the server.
 */
#include "smtp_peer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace tabulon::test {

namespace {

bool run(const QString& program, const QStringList& args, const QString& folder, QString& reason)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        reason = program + " " + args.join(' ') + ": " + process.errorString() + "\n"
                 + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

// Debian's python3 carries aiosmtpd; a python3 earlier on PATH may not.
QString python_with_aiosmtpd()
{
    // /usr/bin/python3 is tried before the one on PATH. The probe imports aiosmtpd, and a zero
    // exit code means the module is present. An empty result means no candidate has it.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {"-c", "import aiosmtpd"});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so mails and commands return nothing instead of
    // failing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

const TestCertificates* test_certificates(QString& reason)
{
    // These statics live for the whole test program. The folder keeps the key files, and made runs
    // its lambda only once, so a failure is remembered and reported to every later caller as well.
    static QTemporaryDir dir;
    static QString failure;
    static const bool made = [&] {
        // The extension file names the server certificate for localhost and limits it to server
        // use. The signing step reads it through -extfile.
        const QString ext = dir.filePath("server.ext");
        QFile file(ext);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                   "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
        file.close();
        // Both the CA and the server get an unencrypted P-256 key (-nodes), so openssl never asks
        // for a pass phrase.
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // Three steps chained with &&: a self-signed CA, then a server key with its signing
        // request, then the CA signs the request. The first step that fails stops the chain and
        // leaves its message in failure.
        return run("openssl",
                   QStringList{"req", "-x509"} + ec
                       + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                     "/CN=Tabulon Test CA", "-addext",
                                     "basicConstraints=critical,CA:TRUE", "-addext",
                                     "keyUsage=critical,keyCertSign,cRLSign"},
                   dir.path(), failure)
               && run("openssl",
                      QStringList{"req"} + ec
                          + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
                      dir.path(), failure)
               && run("openssl",
                      {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                       "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                      dir.path(), failure);
    }();
    // The paths are fixed even when made is false, but they are returned only when it is true.
    static const TestCertificates certificates{dir.filePath("ca.pem"), dir.filePath("server.pem"),
                                               dir.filePath("server.key")};
    if (!made) {
        reason = failure;
        return nullptr;
    }
    return &certificates;
}

SmtpPeer::~SmtpPeer()
{
    if (process_) {
        process_->kill();
        // The bounded wait lets the killed process be reaped before the QProcess is destroyed.
        process_->waitForFinished(5000);
    }
}

bool SmtpPeer::start(const QString& mode, QString& reason, bool& missing_tool)
{
    missing_tool = false;
    const TestCertificates* certificates = test_certificates(reason);
    if (!certificates) {
        // A certificate failure counts as a missing tool only when there is no openssl binary;
        // otherwise openssl ran and failed.
        missing_tool = !QFile::exists("/usr/bin/openssl");
        return false;
    }
    const QString python = python_with_aiosmtpd();
    if (python.isEmpty()) {
        missing_tool = true;
        reason = "kein python3 mit aiosmtpd (Debian-Paket python3-aiosmtpd)";
        return false;
    }
    process_ = std::make_unique<QProcess>();
    // The server's standard error goes straight to the test's own, while standard output stays
    // readable for the port line.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(python, {QStringLiteral(TABULON_TEST_DATA_DIR "/smtp_server.py"), "--mode", mode,
                             "--cert", certificates->cert_file, "--key", certificates->key_file,
                             "--user", USER, "--password", QString::fromUtf8(PASSWORD), "--out",
                             out_.path()});
    if (!process_->waitForStarted(10000)) {
        reason = process_->errorString();
        return false;
    }
    // The port is expected as the first line of output, and each wait for more output allows 20
    // seconds.
    while (!process_->canReadLine()) {
        if (!process_->waitForReadyRead(20000)) {
            reason = "SMTP-Testserver meldet keinen Port";
            return false;
        }
    }
    port_ = process_->readLine().trimmed().toInt();
    // A line that is not a number gives 0 from toInt, and so start returns false.
    return port_ > 0;
}

QList<QJsonObject> SmtpPeer::mails() const
{
    QList<QJsonObject> result;
    // Reads files matching mail-*.json in name order. A file that does not parse as JSON gives an
    // empty object.
    for (const QString& name : QDir(out_.path()).entryList({"mail-*.json"}, QDir::Files, QDir::Name))
        result << QJsonDocument::fromJson(read_file(QDir(out_.path()).filePath(name))).object();
    return result;
}

QString SmtpPeer::commands() const
{
    return QString::fromUtf8(read_file(QDir(out_.path()).filePath("commands.log")));
}

}  // namespace tabulon::test
