#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tabulon {

// What the desktop program asks of the user's desktop: the file manager, the web browser, the
// file and folder choosers and a one-line text prompt. Tests answer it through a scripted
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
    // One line of text, untrimmed; none when the prompt was cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& initial_text) = 0;
};

}  // namespace tabulon
