/*
 * Turns a parsed config.yaml into the dialog's form values and back. from_config reads the seller,
 * output, pdf and email sections with defaults, read_password fills the SMTP password from the
 * credential store, and apply_to writes the values into a copy of the document. input_problem and
 * port check the entries before apply_to may be used. store_password compares the form with the
 * values as loaded to decide whether the credential entry is written, removed or left alone. The
 * country is defaulted on reading and on writing, and the IBAN loses its blanks on writing.
 */
#include "tabulon_gui/settings_values.h"

#include "invoice_parser/company_config.h"
#include "platform/smtp_credentials.h"
#include "platform/yaml_values.h"

#include <QDebug>
#include <QDir>

#include <string_view>

namespace tabulon {

namespace {

// The highest port number; port() accepts 1 through this value.
constexpr int MAX_PORT = 65535;

// An IBAN is often copied in groups of four, sometimes with non-breaking spaces from a PDF.
QString without_blanks(const QString& text)
{
    // Drops every character QChar::isSpace reports, non-breaking spaces included, so "DE12 3456"
    // becomes "DE123456".
    QString result;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            result.append(c);
        }
    }
    return result;
}

bool is_country(std::size_t row)
{
    // Compares the field's key text, not a fixed row, so the test holds wherever country_code
    // stands in SELLER_FIELDS.
    return std::string_view(SELLER_FIELDS[row].key) == "country_code";
}

// An empty country is Germany, as the files write it.
QString country_or_default(const QString& country)
{
    // Only whitespace counts as empty; a filled entry is returned untrimmed here, and apply_to
    // trims and upper-cases it before calling this.
    return country.trimmed().isEmpty() ? SellerConfig().country_code : country;
}

}  // namespace

SettingsValues SettingsValues::from_config(const YAML::Node& config)
{
    const YAML::Node seller = read_section(config, "seller");
    const YAML::Node output = read_section(config, "output");
    const YAML::Node email = read_section(config, "email");

    SettingsValues values;
    for (std::size_t i = 0; i < SELLER_FIELDS.size(); ++i) {
        values.seller[i] = read_text(seller[SELLER_FIELDS[i].key]);
        // The country is defaulted on reading too, so the form shows the default in place of an
        // empty field.
        if (is_country(i)) {
            values.seller[i] = country_or_default(values.seller[i]);
        }
    }
    values.seller_terms = SellerTerms::from_seller(seller);
    values.output_directory = read_text(output["directory"], default_output_directory());
    values.filename_pattern = read_text(output["filename_pattern"], OutputConfig::DEFAULT_FILENAME_PATTERN);
    values.briefpapier_path = read_text(config["briefpapier_path"]);
    const QString page_source = read_text(read_section(config, "pdf")["page_source"]).trimmed();
    // A missing or unknown page source falls back to the first choice, so the form always holds a
    // known key; "foo" becomes PAGE_SOURCE_CHOICES[0].key. The text is trimmed before the lookup.
    values.page_source = form_field_name_of(PAGE_SOURCE_CHOICES, page_source) ? page_source
                                                                              : QString::fromLatin1(PAGE_SOURCE_CHOICES[0].key);
    values.smtp_host = read_text(email["smtp_host"]);
    values.smtp_port = read_text(email["smtp_port"], QString::number(EmailConfig::DEFAULT_SMTP_PORT));
    values.smtp_user = read_text(email["smtp_user"]);
    values.smtp_password = read_text(email["smtp_password"]);
    // A password left in the file counts as known; an empty one stays unknown until read_password
    // has run.
    values.password_read = !values.smtp_password.isEmpty();
    values.from_address = read_text(email["from_address"]);
    values.subject_template = read_text(email["subject_template"], DEFAULT_SUBJECT);
    values.body_template = read_text(email["body_template"], DEFAULT_BODY);
    return values;
}

void SettingsValues::read_password(CredentialStore& credentials)
{
    try {
        if (const std::optional<QString> stored = read_smtp_password(credentials, smtp_host, smtp_user))
            smtp_password = *stored;
        // Set whether or not an entry exists; without an entry the password text from the file
        // stays.
        password_read = true;
    } catch (const CredentialStoreError& error) {
        // On a store error password_read keeps its value, so store_password will not overwrite or
        // remove an entry it could not read.
        qWarning().noquote() << QStringLiteral("%1 – das SMTP-Passwort bleibt beim Speichern unverändert.")
                                    .arg(QString::fromUtf8(error.what()));
    }
}

bool SettingsValues::has_changes_against(const SettingsValues& saved) const
{
    SettingsValues entries = *this;
    // The flag is copied from saved so that only the texts are compared and a late answer of the
    // store is not taken for an edit.
    entries.password_read = saved.password_read;
    return entries != saved;
}

bool SettingsValues::store_password(CredentialStore& credentials, const SettingsValues& saved) const
{
    const bool typed = smtp_password != saved.smtp_password;
    // A non-empty field is written when it was typed or its value was known; an unchanged password
    // with password_read false is left alone.
    if (!smtp_password.isEmpty() && (typed || saved.password_read)) {
        store_smtp_password(credentials, smtp_host, smtp_user, smtp_password);
        return true;
    }
    if (!typed)
        return saved.password_read;
    // Here the field was emptied by the user; e.g. clearing a read password finds the entry,
    // removes it and returns true.
    std::optional<QString> stored;
    try {
        stored = read_smtp_password(credentials, smtp_host, smtp_user);
    } catch (const CredentialStoreError&) {
        // Nothing to remove that the store could hand out now; the save goes on.
        return false;
    }
    if (stored)
        remove_smtp_password(credentials, smtp_host, smtp_user);
    return true;
}

std::optional<int> SettingsValues::port() const
{
    // A blank port means the default, not an error.
    if (smtp_port.trimmed().isEmpty()) {
        return EmailConfig::DEFAULT_SMTP_PORT;
    }
    const std::optional<qint64> number = parse_whole_number(smtp_port);
    // Non-numbers and out-of-range values such as 0 or 70000 give nothing.
    if (!number || *number < 1 || *number > MAX_PORT) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

QString SettingsValues::input_problem() const
{
    // Checks run in this order and only the first problem found is returned; the seller terms come
    // last.
    if (output_directory.trimmed().isEmpty()) {
        return QStringLiteral("Bitte im Reiter „Ausgabe“ einen Ausgabe-Ordner angeben.");
    }
    if (!port()) {
        return QStringLiteral("Der Port „%1“ im Reiter „E-Mail“ ist keine gültige Portnummer.\n"
                              "Bitte eine ganze Zahl von 1 bis 65535 eintragen (meist 587).")
            .arg(smtp_port);
    }
    return seller_terms.input_problem();
}

QString SettingsValues::archive_directory_for(const QString& output_directory)
{
    return archive_folder_of(output_directory);
}

YAML::Node SettingsValues::apply_to(const YAML::Node& config) const
{
    // Works on a clone, so the caller's document stays as it is; a document that is not a map is
    // replaced by an empty map.
    YAML::Node result = config.IsMap() ? YAML::Clone(config) : YAML::Node(YAML::NodeType::Map);

    YAML::Node seller_section = section_for_update(result, "seller");
    for (std::size_t i = 0; i < SELLER_FIELDS.size(); ++i) {
        const bool is_iban = std::string_view(SELLER_FIELDS[i].key) == "iban";
        QString text = is_iban ? without_blanks(seller[i]) : seller[i];
        if (is_country(i)) {
            text = country_or_default(text.trimmed().toUpper());
        }
        seller_section[SELLER_FIELDS[i].key] = text_node(text);
    }
    seller_terms.write_to(seller_section);

    YAML::Node output = section_for_update(result, "output");
    output["directory"] = text_node(output_directory);
    // The archive key is derived from the output folder on each save, so it follows a changed
    // folder.
    output["archive_directory"] = text_node(archive_directory_for(output_directory));
    output["filename_pattern"] = text_node(filename_pattern);

    // An empty letterhead field leaves any briefpapier_path already in the file in place.
    if (!briefpapier_path.isEmpty()) {
        result["briefpapier_path"] = text_node(briefpapier_path);
    }
    section_for_update(result, "pdf")["page_source"] = text_node(page_source);

    YAML::Node email = section_for_update(result, "email");
    email["smtp_host"] = text_node(smtp_host);
    // port() has a value by precondition; value_or only keeps the call well-defined.
    email["smtp_port"] = number_node(port().value_or(EmailConfig::DEFAULT_SMTP_PORT));
    email["smtp_user"] = text_node(smtp_user);
    email["from_address"] = text_node(from_address);
    email["subject_template"] = text_node(subject_template);
    email["body_template"] = text_node(body_template.trimmed());
    // Removes any password an earlier version kept in the file, so after a save the password lives
    // only in the credential store.
    email.remove("smtp_password");
    return result;
}

}  // namespace tabulon
