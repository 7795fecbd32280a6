#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace tabulon {

// What the desktop program asks of the user's desktop: the file manager, the web browser, the
// file and folder choosers, a one-line text prompt and the printer. Tests answer it through a scripted
// implementation.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // Shows the existing folder in the platform's file manager. Failures are ignored.
    virtual void open_folder(const QString& path) = 0;
    // Hands a local file (a path) or a URL to the default web browser without waiting for it.
    // False when nothing could be started.
    virtual bool open_in_browser(const QString& path_or_url) = 0;
    // An existing file; none when the chooser was cancelled. `filter` in Qt's form, for example
    // "Excel-Dateien (*.xlsx *.xls);;Alle Dateien (*.*)".
    virtual std::optional<QString> choose_file(QWidget* parent, const QString& title,
                                               const QString& start_folder, const QString& filter) = 0;
    // An existing folder; none when the chooser was cancelled.
    virtual std::optional<QString> choose_folder(QWidget* parent, const QString& title,
                                                 const QString& start_folder) = 0;
    // A file to write, chosen in a save dialog that asks before replacing one; none when
    // cancelled. `start_path` names the folder and the suggested file name.
    virtual std::optional<QString> choose_save_file(QWidget* parent, const QString& title, const QString& start_path,
                                                    const QString& filter) = 0;
    // Prints the pages of `pdf` after the platform's print dialog; false when it was cancelled
    // or nothing could be printed.
    virtual bool print_pdf(QWidget* parent, const QString& title, const QByteArray& pdf) = 0;
    // One line of text, untrimmed; none when the prompt was cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& initial_text) = 0;
};

}  // namespace tabulon
