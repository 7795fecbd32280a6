/*
 * Turns a parsed config.yaml into the typed CompanyConfig. load reads the file, lets check_config
 * reject section, format, payment code and page source mistakes with a German ConfigError, then
 * hands the document to from_yaml. from_yaml builds each section through its read_* helper; each
 * helper starts from the struct's defaults and passes a field's own default as the fallback where
 * a missing key must keep it. load_or_empty turns any ConfigError into the defaults of an empty
 * mapping. page_source_key and page_source_of convert between PageSource and its key text, and
 * EmailConfig::smtp_port checks the port only when asked.
 */
#include "invoice_parser/company_config.h"

#include "invoice_parser/payment_code.h"
#include "platform/config_error.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"

#include <QDir>

namespace tabulon {

namespace {

// Fields read without a second argument take whatever read_text gives for a missing key; only
// those given the field's current value as fallback are sure to keep their struct default.
SellerConfig read_seller(const YAML::Node& section)
{
    SellerConfig seller;
    seller.name = read_text(section["name"]);
    seller.street = read_text(section["street"]);
    seller.postcode = read_text(section["postcode"]);
    seller.city = read_text(section["city"]);
    // The fallback is the struct's own default "DE", so a missing country code keeps it.
    seller.country_code = read_text(section["country_code"], seller.country_code);
    seller.tax_id = read_text(section["tax_id"]);
    seller.tax_number = read_text(section["tax_number"]);
    seller.company_id = read_text(section["company_id"]);
    seller.contact_name = read_text(section["contact_name"]);
    seller.contact_email = read_text(section["contact_email"]);
    seller.contact_phone = read_text(section["contact_phone"]);
    seller.iban = read_text(section["iban"]);
    seller.bic = read_text(section["bic"]);
    seller.bank_name = read_text(section["bank_name"]);
    // Unlike name, street and city, the holder is trimmed, so a holder of only blanks ends up
    // empty.
    seller.account_holder = read_text(section["account_holder"]).trimmed();
    const YAML::Node accounts = section["accounts"];
    if (!is_unset(accounts) && accounts.IsSequence()) {
        for (const YAML::Node& entry : accounts) {
            // A list entry that is a single value or a nested list is skipped without error;
            // check_config does not look at accounts.
            if (!entry.IsMap()) {
                continue;
            }
            const PaymentAccount account{read_text(entry["iban"]).trimmed(), read_text(entry["bic"]).trimmed(),
                                         read_text(entry["bank_name"]).trimmed(),
                                         read_text(entry["account_holder"]).trimmed()};
            // An account is kept only with an IBAN; a bank name or holder alone is dropped.
            if (!account.iban.isEmpty()) {
                seller.accounts.append(account);
            }
        }
    }
    // payment_means_code() turns the written value into a code and gives an empty text for a
    // missing or unknown one, which keeps the default "58". Under load, check_config has already
    // thrown for an unknown non-blank code.
    const QString code = payment_means_code(read_text(section["payment_means_code"]));
    if (!code.isEmpty()) {
        seller.payment_means_code = code;
    }
    seller.creditor_id = read_text(section["creditor_id"]).trimmed();
    seller.trading_name = read_text(section["trading_name"]);
    seller.address_line2 = read_text(section["address_line2"]);
    seller.address_line3 = read_text(section["address_line3"]);
    seller.subdivision = read_text(section["subdivision"]);
    seller.company_id_scheme = read_text(section["company_id_scheme"]).trimmed();
    seller.legal_info = read_text(section["legal_info"]);
    seller.electronic_address = read_text(section["electronic_address"]).trimmed();
    seller.electronic_address_scheme = read_text(section["electronic_address_scheme"]).trimmed();
    const YAML::Node identifiers = section["identifiers"];
    if (!is_unset(identifiers) && identifiers.IsSequence()) {
        for (const YAML::Node& entry : identifiers) {
            // An identifier may be a map with id and scheme or a single value that is the id alone
            // with no scheme; entries whose id trims to empty are dropped.
            const SchemedId id = entry.IsMap() ? SchemedId{read_text(entry["id"]).trimmed(), read_text(entry["scheme"]).trimmed()}
                                               : SchemedId{read_text(entry).trimmed(), QString()};
            if (!id.id.isEmpty()) {
                seller.identifiers.append(id);
            }
        }
    }
    const YAML::Node representative = section["tax_representative"];
    // A tax representative given as a single value or a list is ignored, leaving the Party with
    // its defaults.
    if (!is_unset(representative) && representative.IsMap()) {
        Party& party = seller.tax_representative;
        party.name = read_text(representative["name"]);
        party.street = read_text(representative["street"]);
        party.address_line2 = read_text(representative["address_line2"]);
        party.address_line3 = read_text(representative["address_line3"]);
        party.postcode = read_text(representative["postcode"]);
        party.city = read_text(representative["city"]);
        party.subdivision = read_text(representative["subdivision"]);
        // Falls back to the Party's own country default, not to the seller's country code.
        party.country = read_text(representative["country_code"], party.country);
        party.tax_id = read_text(representative["tax_id"]).trimmed();
    }
    return seller;
}

OutputConfig read_output(const YAML::Node& section)
{
    OutputConfig output;
    // Missing folder keys fall back to the home-folder defaults; relative paths are resolved later
    // in config_paths, not here.
    output.directory = read_text(section["directory"], default_output_directory());
    output.archive_directory = read_text(section["archive_directory"], default_archive_directory());
    output.filename_pattern = read_text(section["filename_pattern"], output.filename_pattern);
    const YAML::Node formats = section["formats"];
    if (!is_unset(formats)) {
        // Once the key is present, the default "zugferd" is dropped first, so the configured
        // formats replace it rather than add to it.
        output.formats.clear();
        if (formats.IsScalar()) {
            // A single value such as "formats: xrechnung_xml" becomes a list of one entry.
            output.formats.append(read_text(formats));
        } else if (formats.IsSequence()) {
            for (const YAML::Node& entry : formats) {
                // Non-scalar entries are skipped here; under load check_config has already thrown
                // for them.
                if (entry.IsScalar()) {
                    output.formats.append(read_text(entry));
                }
            }
        }
    }
    return output;
}

EmailConfig read_email(const YAML::Node& section)
{
    EmailConfig email;
    email.enabled = read_truth(section["enabled"], email.enabled);
    email.smtp_host = read_text(section["smtp_host"]);
    // The port stays text; a blank value keeps "587", and anything else, even "abc", is stored as
    // written for smtp_port() to judge.
    const QString port = read_text(section["smtp_port"]);
    if (!port.trimmed().isEmpty()) {
        email.smtp_port_text = port;
    }
    email.smtp_user = read_text(section["smtp_user"]);
    email.smtp_password = read_text(section["smtp_password"]);
    email.from_address = read_text(section["from_address"]);
    email.to_addr = read_text(section["to_addr"]);
    email.subject_template = read_text(section["subject_template"], email.subject_template);
    email.body_template = read_text(section["body_template"], email.body_template);
    email.use_tls = read_truth(section["use_tls"], email.use_tls);
    return email;
}

ValidatorConfig read_validator(const YAML::Node& section)
{
    ValidatorConfig validator;
    // enabled falls back to false and java_path to "java" when their keys are missing.
    validator.enabled = read_truth(section["enabled"], validator.enabled);
    validator.jar_path = read_text(section["jar_path"]);
    validator.scenario_file = read_text(section["scenario_file"]);
    validator.java_path = read_text(section["java_path"], validator.java_path);
    validator.report_directory = read_text(section["report_directory"]);
    return validator;
}

}  // namespace

QString default_output_directory()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("eRechnungen"));
}

QString default_archive_directory()
{
    // Derived from the output default, so both defaults nest: <home>/eRechnungen/Archiv.
    return archive_folder_of(default_output_directory());
}

QString archive_folder_of(const QString& output_folder)
{
    return QDir(output_folder).filePath(QStringLiteral("Archiv"));
}

namespace {

// Mistakes that would otherwise drop a whole section or a format without a word.
void check_config(const YAML::Node& root)
{
    // Each known top-level key may be missing, null or a mapping; "seller: Muster GmbH" or a list
    // under output throws here.
    for (const char* key : {"seller", "output", "email", "validator", "pdf"}) {
        const YAML::Node value = root[key];
        if (value.IsDefined() && !value.IsNull() && !value.IsMap()) {
            throw ConfigError(QStringLiteral("In config.yaml ist „%1“ kein Abschnitt mit Schlüssel: Wert-Einträgen.")
                                  .arg(QString::fromLatin1(key)));
        }
    }
    // The code is trimmed and a blank one passes, leaving the default "58" to apply in
    // read_seller.
    const QString code = read_text(read_section(root, "seller")["payment_means_code"]).trimmed();
    if (!code.isEmpty() && payment_means_code(code).isEmpty()) {
        throw ConfigError(QStringLiteral("In config.yaml ist seller.payment_means_code „%1“ keine bekannte Zahlungsart "
                                         "– z. B. 58 (Überweisung), 59 (Lastschrift), 54 (Kreditkarte).")
                              .arg(code));
    }
    // Both here and in from_yaml the text is trimmed before lookup, so " auto " is accepted in
    // both places.
    const QString page_source = read_text(read_section(root, "pdf")["page_source"]).trimmed();
    if (!page_source.isEmpty() && !page_source_of(page_source)) {
        throw ConfigError(QStringLiteral("In config.yaml ist pdf.page_source „%1“ unbekannt – erlaubt sind auto, workbook "
                                         "und own_layout.")
                              .arg(page_source));
    }
    const YAML::Node formats = read_section(root, "output")["formats"];
    // A missing formats key is fine: read_output then keeps the default list.
    if (is_unset(formats)) {
        return;
    }
    if (formats.IsMap()) {
        throw ConfigError(QStringLiteral("In config.yaml ist output.formats keine Liste von Formaten – erlaubt sind "
                                         "zugferd und xrechnung_xml."));
    }
    // A single value is wrapped as a one-entry list so it goes through the same check as a list.
    const std::vector<YAML::Node> entries = formats.IsSequence() ? std::vector<YAML::Node>(formats.begin(), formats.end())
                                                                  : std::vector<YAML::Node>{formats};
    for (const YAML::Node& entry : entries) {
        // A nested list or map entry gets a placeholder text that is never a known format, so it
        // always throws with that text in the message.
        const QString format = entry.IsScalar() ? read_text(entry) : QStringLiteral("(kein einzelner Wert)");
        if (format != u"zugferd" && format != u"xrechnung_xml") {
            throw ConfigError(QStringLiteral("In config.yaml ist output.formats „%1“ kein bekanntes Format – erlaubt "
                                             "sind zugferd und xrechnung_xml.")
                                  .arg(format));
        }
    }
}

}  // namespace

QString page_source_key(PageSource source)
{
    // Auto breaks out of the switch to the final return, so the function returns a text for every
    // enum value.
    switch (source) {
    case PageSource::Workbook:
        return QStringLiteral("workbook");
    case PageSource::OwnLayout:
        return QStringLiteral("own_layout");
    case PageSource::Auto:
        break;
    }
    return QStringLiteral("auto");
}

std::optional<PageSource> page_source_of(const QString& key)
{
    // Inverts page_source_key by trying every enum value, so only exact, case-sensitive keys
    // match: "Auto" or "OWN_LAYOUT" give none.
    for (const PageSource source : {PageSource::Auto, PageSource::Workbook, PageSource::OwnLayout}) {
        if (key == page_source_key(source)) {
            return source;
        }
    }
    return std::nullopt;
}

int EmailConfig::smtp_port() const
{
    // Parses the text as written; a text that parse_whole_number does not read as a whole number,
    // such as "587a", throws.
    const std::optional<qint64> port = parse_whole_number(smtp_port_text);
    if (!port) {
        throw ConfigError(QStringLiteral("In config.yaml ist email.smtp_port „%1“ keine ganze Zahl.").arg(smtp_port_text));
    }
    // The range check follows parsing, so "0" and "70000" parse but are rejected here.
    if (*port < 1 || *port > 65535) {
        throw ConfigError(QStringLiteral("In config.yaml ist email.smtp_port %1 kein gültiger Port (1 bis 65535).").arg(*port));
    }
    return static_cast<int>(*port);
}

CompanyConfig CompanyConfig::from_yaml(const YAML::Node& document)
{
    CompanyConfig config;
    config.seller = read_seller(read_section(document, "seller"));
    config.output = read_output(read_section(document, "output"));
    config.email = read_email(read_section(document, "email"));
    config.validator = read_validator(read_section(document, "validator"));
    // An unknown or blank page source becomes Auto, so from_yaml never throws for it; only load's
    // check_config rejects an unknown key.
    config.pdf.page_source = page_source_of(read_text(read_section(document, "pdf")["page_source"]).trimmed())
                                 .value_or(PageSource::Auto);
    // briefpapier_path is a top-level key, not inside a section, and is read only when the
    // document is a mapping.
    if (document.IsDefined() && document.IsMap()) {
        const YAML::Node& root = document;
        config.briefpapier_path = read_text(root["briefpapier_path"]);
    }
    return config;
}

CompanyConfig CompanyConfig::load(const QString& path)
{
    const YAML::Node document = read_yaml_file(path);
    // check_config must run before from_yaml, because from_yaml silently turns the same mistakes
    // into defaults or skipped entries.
    check_config(document);
    return from_yaml(document);
}

CompanyConfig CompanyConfig::load_or_empty(const QString& path)
{
    try {
        return load(path);
    } catch (const ConfigError&) {
        // Only ConfigError is caught; every field then takes the value an empty mapping gives it,
        // including the home-folder output and archive defaults.
        return from_yaml(YAML::Node(YAML::NodeType::Map));
    }
}

}  // namespace tabulon
