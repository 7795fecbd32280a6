#pragma once

#include "invoice_parser/settings_form.h"
#include "platform/credential_store.h"
#include "tabulon_gui/seller_terms.h"

#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>
#include <optional>

namespace tabulon {

// What the settings dialog shows of one config.yaml, as texts exactly as typed, and how it goes
// back into the whole document. Kept apart from the window so the rules can be checked alone.
struct SettingsValues {
    static inline const QString DEFAULT_SUBJECT = QStringLiteral("Rechnung {invoice_number}");
    static inline const QString DEFAULT_BODY = QStringLiteral(
        "Sehr geehrte Damen und Herren,\n\nanbei erhalten Sie unsere Rechnung {invoice_number}.\n\n"
        "Mit freundlichen Grüßen");

    // In the order of SELLER_FIELDS.
    std::array<QString, SELLER_FIELDS.size()> seller;
    // The seller's further terms, in a section of their own.
    SellerTerms seller_terms;
    QString output_directory;
    QString filename_pattern;
    QString briefpapier_path;
    // The key of the page source choice (PAGE_SOURCE_CHOICES): "auto" when missing or unknown.
    QString page_source;
    QString smtp_host;
    QString smtp_port;
    QString smtp_user;
    QString smtp_password;
    QString from_address;
    QString subject_template;
    QString body_template;
    // Whether smtp_password is known: what the credential store answered (an entry or none), or
    // a password an earlier version left in the file. False until the store has answered, and
    // when it could not be reached: saving then leaves the store alone unless the password was
    // typed.
    bool password_read = false;

    bool operator==(const SettingsValues&) const = default;

    // The values of a parsed config.yaml, with the dialog's defaults for what is missing. The
    // password is the smtp_password an earlier version left in the file, if any; read_password
    // asks the credential store.
    static SettingsValues from_config(const YAML::Node& config);

    // Takes the password of the company's SMTP credential entry when there is one. The store may
    // take its time (a locked keyring asks its user) and run the event loop meanwhile; when it
    // cannot be reached, the password stays as it was. Never throws.
    void read_password(CredentialStore& credentials);

    // True when an entry differs from `saved`, the values as loaded or last saved: closing the
    // dialog now would lose it.
    bool has_changes_against(const SettingsValues& saved) const;

    // Writes the password into the SMTP credential entry of the server and user as they are now,
    // or removes that entry, but only for a password that was typed (changed against `saved`) or
    // read: a password the store did not give out when the dialog opened is never overwritten or
    // deleted by a save. An emptied field removes only an entry that is there, so a user without
    // any credential store can still save without a password. Returns whether the store now
    // holds what the field shows. Throws CredentialStoreError when the store refuses.
    bool store_password(CredentialStore& credentials, const SettingsValues& saved) const;

    // Why these values cannot be saved, as a German sentence naming the field; empty when they
    // can. Checked before anything is written.
    QString input_problem() const;

    // The port to store: 587 for an empty field; nothing when it is not a port number.
    std::optional<int> port() const;

    // A copy of `config` with the dialog's keys set: the seller's shown keys (an empty country
    // as "DE"; the further accounts and the way of paying stay as they were; the further terms
    // only when filled), the output folder with its archive, the letterhead only when given, the page source, the e-mail
    // account without smtp_password. Every other key is kept. Only for values without an
    // input_problem.
    YAML::Node apply_to(const YAML::Node& config) const;

    // The archive folder that belongs to an output folder.
    static QString archive_directory_for(const QString& output_directory);
};

}  // namespace tabulon
