/*
 * Carries out desktop actions with Qt: opening folders and web pages, the file and folder
 * choosers, a text prompt, and printing a PDF. Each chooser returns nothing when the user cancels,
 * which chosen detects from the empty path the file dialogs return in that case.
 */
#include "tabulon_gui/qt_desktop.h"

#include "tabulon_gui/pdf_pages.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace tabulon {

namespace {

QUrl url_of(const QString& path_or_url)
{
    // A Windows path such as C:/x.html would read as a URL with the scheme "c".
    if (QFileInfo::exists(path_or_url))
        return QUrl::fromLocalFile(QFileInfo(path_or_url).absoluteFilePath());
    // A path that does not exist also reaches this line and is parsed as a URL as it stands.
    return QUrl(path_or_url);
}

std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

}  // namespace

void QtDesktop::open_folder(const QString& path)
{
    // The result of openUrl is not passed on to the caller.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool QtDesktop::open_in_browser(const QString& path_or_url)
{
    return QDesktopServices::openUrl(url_of(path_or_url));
}

std::optional<QString> QtDesktop::choose_file(QWidget* parent, const QString& title,
                                              const QString& start_folder, const QString& filter)
{
    return chosen(QFileDialog::getOpenFileName(parent, title, start_folder, filter));
}

std::optional<QString> QtDesktop::choose_folder(QWidget* parent, const QString& title,
                                                const QString& start_folder)
{
    return chosen(QFileDialog::getExistingDirectory(parent, title, start_folder));
}

std::optional<QString> QtDesktop::choose_save_file(QWidget* parent, const QString& title, const QString& start_path,
                                                  const QString& filter)
{
    return chosen(QFileDialog::getSaveFileName(parent, title, start_path, filter));
}

bool QtDesktop::print_pdf(QWidget* parent, const QString& title, const QByteArray& pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Drawn at the printer's resolution: the page stays sharp on paper.
    const QList<QImage> pages = pdf_page_images(pdf, printer.resolution() / 72.0);
    QPainter painter;
    // Having no pages, or a printer the painter cannot start on, reports failure even though the
    // dialog was accepted.
    if (pages.isEmpty() || !painter.begin(&printer))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        const QRect area = painter.viewport();
        // Each page is fitted into the viewport keeping its proportions. For example, a 4960 by
        // 7016 image in a 4800 by 6800 area becomes 4800 by about 6790, drawn from the top left.
        const QSize size = pages.at(i).size().scaled(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.topLeft(), size), pages.at(i));
    }
    return painter.end();
}

std::optional<QString> QtDesktop::ask_text(QWidget* parent, const QString& title, const QString& label,
                                           const QString& initial_text)
{
    // The accepted flag tells a cancel apart from an accepted empty text. An accepted empty text
    // comes back as an empty string, not as nullopt.
    bool accepted = false;
    const QString text =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial_text, &accepted);
    if (!accepted)
        return std::nullopt;
    return text;
}

}  // namespace tabulon
