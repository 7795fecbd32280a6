/*
 * Opens a workbook file as a zip archive held in memory by libzip, and hands out its parts as
 * bounded, inflating streams. The constructor rejects files that are missing, cannot be opened,
 * are empty or are oversized. It also rejects OLE containers, which a scan for the encrypted
 * stream's name sorts into password-protected or old-format. It then reads the whole file into
 * bytes_ and opens the archive over that buffer. open finds a part, checks its declared size
 * against the per-part and running totals, and returns an Entry that stops at that size.
 * count_item caps the items counted across the whole package.
 */
#include "workbook/zip_package.h"

#include "workbook/workbook_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <zip.h>

namespace tabulon {

namespace {

// The first bytes of an OLE compound file: the old .xls format, and also the container in
// which Excel stores a password-protected .xlsx.
const QByteArray CFB_MAGIC = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
// Only the directory of such a file is searched for the encrypted stream's name.
constexpr qint64 MAX_CFB_SCAN = 64LL * 1024 * 1024;

// The earlier peek leaves the read position at the start of the file, so the scan begins at the
// header. Its length is limited to what the file holds or MAX_CFB_SCAN, whichever is smaller.
bool _is_encrypted_container(QFile& file)
{
    // Read no more than the file holds: a larger request would reserve the whole scan limit.
    const QByteArray data = file.read(std::min(file.size(), MAX_CFB_SCAN));
    const QString name = QStringLiteral("EncryptedPackage");
    // The name's UTF-16 units are taken as raw bytes, two per character. The 16 characters of the
    // name therefore give a 32-byte pattern to search for.
    const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    return data.contains(utf16);
}

}  // namespace

ZipPackage::Entry::Entry(zip_file* file, std::uint64_t size, const ZipPackage& package, std::string part)
    : file_(file), remaining_(size), package_(package), part_(std::move(part))
{
}

ZipPackage::Entry::~Entry()
{
    // The Entry owns the libzip file handle it was given and closes it here.
    zip_fclose(file_);
}

std::size_t ZipPackage::Entry::read(char* buffer, std::size_t size)
{
    // One byte more than declared may be asked for, so that a part that inflates beyond its
    // declared size is noticed instead of silently cut.
    const std::uint64_t wanted = std::min<std::uint64_t>(size, remaining_ + 1);
    // A request for zero bytes returns 0 without calling libzip. The caller reads this the same
    // way as the end of the part.
    if (wanted == 0) {
        return 0;
    }
    // For example, with a declared size of 10, reads of 10 bytes leave remaining_ at 0. The next
    // call then asks for 1 byte: getting 1 means the part is larger than declared and throws,
    // while getting 0 is the normal end.
    const zip_int64_t got = zip_fread(file_, buffer, wanted);
    if (got < 0) {
        throw package_.damaged(QStringLiteral("Teil „%1“: %2")
                                   .arg(QString::fromStdString(part_), QString::fromUtf8(zip_file_strerror(file_))));
    }
    const auto count = static_cast<std::uint64_t>(got);
    if (count > remaining_) {
        throw package_.damaged(QStringLiteral("Teil „%1“ ist größer als angegeben").arg(QString::fromStdString(part_)));
    }
    remaining_ -= count;
    return static_cast<std::size_t>(count);
}

// file_name_ holds only the file name and is used in most messages. The "not found" and "cannot
// open" messages name the full path instead.
ZipPackage::ZipPackage(const QString& path) : file_name_(QFileInfo(path).fileName())
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ wurde nicht gefunden.").arg(path));
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ kann nicht geöffnet werden.").arg(path));
    }
    // peek does not consume the bytes, so both the magic check and the scan that follows see the
    // file from offset 0.
    if (file.peek(CFB_MAGIC.size()) == CFB_MAGIC) {
        if (_is_encrypted_container(file)) {
            throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ ist mit einem Kennwort geschützt. Bitte den "
                                               "Kennwortschutz in Excel entfernen und die Datei erneut speichern.")
                                    .arg(file_name_));
        }
        throw WorkbookError(QStringLiteral("„%1“ ist im alten Excel-Format (.xls) gespeichert. Gelesen werden können "
                                           "nur .xlsx- und .xlsm-Dateien; bitte die Datei in Excel als .xlsx speichern.")
                                .arg(file_name_));
    }
    // An empty file gets the same "not a workbook" message as a file that libzip rejects as not a
    // zip.
    if (file.size() == 0) {
        _raise_for_unopenable(path, ZIP_ER_NOZIP);
    }
    if (static_cast<std::uint64_t>(file.size()) > MAX_FILE_SIZE) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ wird nicht gelesen: die Datei ist größer als %2 MB.")
                                .arg(file_name_)
                                .arg(MAX_FILE_SIZE / (1024 * 1024)));
    }
    // The archive is read from memory. A readAll that returns fewer bytes than the file's size
    // means the read failed or the file changed meanwhile.
    bytes_ = file.readAll();
    if (bytes_.size() != file.size()) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ kann nicht gelesen werden.").arg(path));
    }
    file.close();

    zip_error_t error;
    zip_error_init(&error);
    // The buffer source is created with freep 0, so libzip never frees the data. bytes_ must
    // therefore stay alive and unchanged for as long as archive_ exists.
    zip_source_t* source = zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error);
    if (source) {
        // ZIP_CHECKCONS makes libzip run extra consistency checks on the archive's directory while
        // opening.
        archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // A source handed to a successful zip_open_from_source belongs to the archive. After a
        // failed open it still belongs to the caller, so it is freed here.
        if (!archive_) {
            zip_source_free(source);
        }
    }
    // The error code is read whichever of the two steps failed. When both succeeded, it is read
    // but not used.
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!archive_) {
        _raise_for_unopenable(path, code);
    }
}

ZipPackage::~ZipPackage()
{
    if (archive_) {
        // zip_discard closes the archive without writing anything back, which matches the
        // read-only use.
        zip_discard(archive_);
    }
}

void ZipPackage::_raise_for_unopenable(const QString& path, int zip_error) const
{
    switch (zip_error) {
    case ZIP_ER_NOZIP:
        throw WorkbookError(
            QStringLiteral("„%1“ ist keine Excel-Arbeitsmappe im Format .xlsx oder .xlsm, oder die Datei ist "
                           "beschädigt.").arg(file_name_));
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ kann nicht geöffnet werden.").arg(path));
    case ZIP_ER_MEMORY:
        throw WorkbookError(QStringLiteral("Für die Arbeitsmappe „%1“ reicht der Speicher nicht.").arg(file_name_));
    // Any other libzip code is turned into libzip's own message text and reported as damage to the
    // workbook.
    default: {
        zip_error_t details;
        zip_error_init_with_code(&details, zip_error);
        const QString text = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        throw damaged(text);
    }
    }
}

void ZipPackage::count_item() const
{
    // The counter is shared by every part of the package. Because it is compared after the
    // increment, MAX_ITEMS calls pass and the next call throws.
    if (++items_ > MAX_ITEMS) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ wird nicht gelesen: sie enthält mehr als %2 Millionen "
                                           "Zellen und Texte.")
                                .arg(file_name_)
                                .arg(MAX_ITEMS / 1'000'000));
    }
}

WorkbookError ZipPackage::damaged(const QString& detail) const
{
    return WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ ist beschädigt (%2).").arg(file_name_, detail));
}

// The exact match is tried first, so when two names differ only in case, the exactly matching one
// is chosen.
std::int64_t ZipPackage::_locate(const std::string& part) const
{
    zip_int64_t index = zip_name_locate(archive_, part.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) {
        index = zip_name_locate(archive_, part.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }
    return index;
}

bool ZipPackage::contains(const std::string& part) const
{
    return _locate(part) >= 0;
}

std::unique_ptr<ZipPackage::Entry> ZipPackage::open(const std::string& part) const
{
    const QString part_name = QString::fromStdString(part);
    const std::int64_t index = _locate(part);
    if (index < 0) {
        throw damaged(QStringLiteral("Teil „%1“ fehlt").arg(part_name));
    }
    const auto zip_index = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The declared uncompressed size is needed both for the limits and for the Entry's bound, so a
    // part without one is refused.
    if (zip_stat_index(archive_, zip_index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        throw damaged(QStringLiteral("Teil „%1“ ist nicht lesbar").arg(part_name));
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ ist verschlüsselt und kann nicht gelesen werden.")
                                .arg(file_name_));
    }
    // Parts are checked one at a time, so a single part may fill the whole per-part limit even
    // when others are small.
    if (stat.size > MAX_PART_SIZE) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ wird nicht gelesen: der Teil „%2“ wäre entpackt "
                                           "größer als %3 MB.")
                                .arg(file_name_, part_name)
                                .arg(MAX_PART_SIZE / (1024 * 1024)));
    }
    // The test is written as a subtraction from the limit so that the sum cannot overflow.
    // inflated_ only grows after this test passes, so it never exceeds MAX_TOTAL_SIZE. For
    // example, with 1000 MB already counted, a 30 MB part fails a limit of 1024 MB.
    if (stat.size > MAX_TOTAL_SIZE - inflated_) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ wird nicht gelesen: entpackt wäre sie größer als "
                                           "%2 MB.")
                                .arg(file_name_)
                                .arg(MAX_TOTAL_SIZE / (1024 * 1024)));
    }
    // The declared size counts toward the total as soon as the part is opened. This happens even
    // if the part is read only partly, and each time the same part is opened again.
    inflated_ += stat.size;
    zip_file_t* file = zip_fopen_index(archive_, zip_index, 0);
    if (!file) {
        throw damaged(QStringLiteral("Teil „%1“: %2").arg(part_name, QString::fromUtf8(zip_strerror(archive_))));
    }
    // Entry's constructor is private to its friend ZipPackage, so make_unique cannot build it. The
    // entry keeps a reference to this package, so the package must outlive it.
    return std::unique_ptr<Entry>(new Entry(file, stat.size, *this, part));
}

}  // namespace tabulon
