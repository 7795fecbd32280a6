#pragma once

#include "invoice_parser/invoice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <yaml-cpp/yaml.h>

namespace tabulon {

// Typed read view of a company's config.yaml. Every field holds the documented default when its
// key is missing or has no value, and a section that is missing or has no value is an empty
// section. Texts are taken exactly as written (not trimmed). Writers never go through this view:
// they change the whole document (read_yaml_file / write_yaml_file) so unknown keys survive.

// `eRechnungen` in the user's home folder: the output folder when none is configured.
QString default_output_directory();
// `eRechnungen/Archiv` in the user's home folder: the archive folder when none is configured.
QString default_archive_directory();
// The archive folder that belongs to an output folder: its sub-folder `Archiv`.
QString archive_folder_of(const QString& output_folder);

// Section `seller`; copied into the invoice by the Excel reader.
struct SellerConfig {
    QString name;
    QString street;
    QString postcode;
    QString city;
    QString country_code = QStringLiteral("DE");
    QString tax_id;
    // Steuernummer of the tax office, for sellers without (or beside) a VAT id.
    QString tax_number;
    QString company_id;
    QString contact_name;
    QString contact_email;
    QString contact_phone;
    QString iban;
    QString bic;
    QString bank_name;
    // The holder of the account, when it is not the seller's name (`name`).
    QString account_holder;
    // `accounts`: further accounts for credit transfers, each with `iban`, `bic`, `bank_name` and
    // `account_holder`; entries without an IBAN are left out. Without `iban` the first of them is
    // the main account.
    QList<PaymentAccount> accounts;
    // How invoices are paid (UNTDID 4461, or a German name as payment_means_code() reads it); "58"
    // (SEPA credit transfer) when missing, empty or unknown. A workbook's `payment_means_code`
    // overrides it.
    QString payment_means_code = QStringLiteral("58");
    // The seller's SEPA creditor id (Gläubiger-ID), needed for direct debits.
    QString creditor_id;
    // Optional beside the above: `trading_name`, `address_line2`, `address_line3`, `subdivision`
    // (Bundesland), `company_id_scheme`, `legal_info` (legal form, share capital), `identifiers`
    // (a list of `{id, scheme}`: a GLN, the supplier number a buyer gave), `electronic_address`
    // with `electronic_address_scheme` (instead of `contact_email` under EM).
    QString trading_name;
    QString address_line2;
    QString address_line3;
    QString subdivision;
    QString company_id_scheme;
    QString legal_info;
    QList<SchemedId> identifiers;
    QString electronic_address;
    QString electronic_address_scheme;
    // Subsection `tax_representative` (`name`, `street`, `address_line2`, `address_line3`,
    // `postcode`, `city`, `subdivision`, `country_code`, `tax_id`): who accounts for VAT for a
    // seller from abroad; no name, none.
    Party tax_representative;
};

// Section `output`.
struct OutputConfig {
    static inline const QString DEFAULT_FILENAME_PATTERN = QStringLiteral("RE_{invoice_number}_{date}");

    // default_output_directory() when missing; an empty text stays empty (the file delivery
    // then uses its own default).
    QString directory;
    // default_archive_directory() when missing; an empty text stays empty (the file delivery
    // then uses the output folder's sub-folder Archiv).
    QString archive_directory;
    QString filename_pattern = DEFAULT_FILENAME_PATTERN;
    // Entries as written, unknown ones included; a single value counts as a list of one entry.
    QStringList formats = {QStringLiteral("zugferd")};
};

// Section `email`.
struct EmailConfig {
    static constexpr int DEFAULT_SMTP_PORT = 587;

    bool enabled = false;
    QString smtp_host;
    // The port as written ("587" when missing or empty). It is checked only by smtp_port(),
    // because a bad port must stop the pipeline only when the e-mail stage is really built.
    QString smtp_port_text = QString::number(DEFAULT_SMTP_PORT);
    QString smtp_user;
    // Only in files written before the credential store was used.
    QString smtp_password;
    QString from_address;
    QString to_addr;
    QString subject_template = QStringLiteral("Rechnung {invoice_number}");
    QString body_template = QStringLiteral("Ihre Rechnung {invoice_number} im Anhang.");
    bool use_tls = true;

    // smtp_port_text as a port number (a whole number from 1 to 65535, blanks around it allowed).
    // Raises ConfigError with a German message otherwise.
    int smtp_port() const;
};

// Section `validator`.
struct ValidatorConfig {
    bool enabled = false;
    QString jar_path;
    QString scenario_file;
    QString java_path = QStringLiteral("java");
    QString report_directory;
};

// Where the visible invoice page comes from (`pdf.page_source`).
enum class PageSource {
    // An office program's print of the workbook (Microsoft Excel, else LibreOffice), else the own
    // layout.
    Auto,
    // An office program's print or no PDF at all: the run fails with a message.
    Workbook,
    OwnLayout,
};

// The key text of `pdf.page_source`: "auto", "workbook", "own_layout".
QString page_source_key(PageSource source);
// The page source of a key text; none for an unknown one.
std::optional<PageSource> page_source_of(const QString& key);

// Section `pdf`.
struct PdfConfig {
    // Auto when missing or empty.
    PageSource page_source = PageSource::Auto;
};

struct CompanyConfig {
    SellerConfig seller;
    OutputConfig output;
    EmailConfig email;
    ValidatorConfig validator;
    PdfConfig pdf;
    QString briefpapier_path;

    // The view of a parsed document; a document that is not a mapping gives the defaults.
    static CompanyConfig from_yaml(const YAML::Node& document);

    // For the pipeline: raises ConfigError when the file is missing, unreadable, not valid YAML
    // or not a mapping at its top level, when a section is a single value or a list, and when
    // output.formats names a format that does not exist, seller.payment_means_code no way of
    // paying or pdf.page_source no page source.
    static CompanyConfig load(const QString& path);

    // For readers that only look (main window, company store): any such problem gives the
    // defaults of an empty file.
    static CompanyConfig load_or_empty(const QString& path);
};

}  // namespace tabulon
