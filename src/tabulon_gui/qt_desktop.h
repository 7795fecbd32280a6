#pragma once

#include "tabulon_gui/desktop.h"

namespace tabulon {

// The platform's file manager and browser (Qt hands them to the shell on Windows, to "open" on
// macOS and to xdg-open elsewhere), Qt's choosers and prompt, and Qt's print dialog.
class QtDesktop : public Desktop
{
public:
    void open_folder(const QString& path) override;
    bool open_in_browser(const QString& path_or_url) override;
    std::optional<QString> choose_file(QWidget* parent, const QString& title, const QString& start_folder,
                                       const QString& filter) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& title,
                                         const QString& start_folder) override;
    std::optional<QString> choose_save_file(QWidget* parent, const QString& title, const QString& start_path,
                                            const QString& filter) override;
    bool print_pdf(QWidget* parent, const QString& title, const QByteArray& pdf) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial_text) override;
};

}  // namespace tabulon
