/*
 * Opens a received e-invoice in a top-level window. The constructor stacks the verdict line, a
 * splitter with the rendered pages and the list of notes, the button row and a status line. The
 * buttons call save, print and archive; each goes through the injected Desktop or MessageBoxes and
 * then reports its result in the status line. The document is moved in and held for the window's
 * lifetime, and every action reads from that copy.
 */
#include "tabulon_gui/received_invoice_window.h"

#include "delivery/file_delivery_error.h"
#include "platform/config_error.h"
#include "tabulon_gui/desktop.h"
#include "tabulon_gui/form_widgets.h"
#include "tabulon_gui/message_boxes.h"
#include "tabulon_gui/pdf_pages.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <utility>

namespace tabulon {

namespace {

// Each title serves as both button text and dialog title, so the box that opens carries the name
// of the button that opened it.
const QString SAVE_TITLE = QStringLiteral("Als PDF speichern");
const QString ARCHIVE_TITLE = QStringLiteral("Im Eingangsarchiv ablegen");

}  // namespace

ReceivedInvoiceWindow::ReceivedInvoiceWindow(ReceivedDocument document, QString inbox_folder,
                                             MessageBoxes& message_boxes, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , document_(std::move(document))
    , inbox_folder_(std::move(inbox_folder))
    , message_boxes_(message_boxes)
    , desktop_(desktop)
{
    setObjectName(QStringLiteral("received_invoice_window"));
    setWindowTitle(document_.title() + QStringLiteral(" – Tabulon"));
    resize(1180, 860);
    auto* column = new QVBoxLayout(this);
    auto* verdict = new QLabel(document_.verdict_text(), this);
    verdict->setObjectName(QStringLiteral("verdict_line"));
    // The role property is "status" for a valid verdict and "error" otherwise.
    verdict->setProperty("role", document_.verdict().valid ? "status" : "error");
    column->addWidget(verdict);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(_build_pages());
    splitter->addWidget(_build_notes());
    // Stretch factors 3:2: the page view takes three fifths of any extra width and the notes take
    // two fifths.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    column->addWidget(splitter, 1);

    auto* buttons = new QHBoxLayout;
    auto* save = role_button(SAVE_TITLE, QStringLiteral("save_page_button"), "secondary", this);
    auto* print = role_button(QStringLiteral("Drucken"), QStringLiteral("print_button"), "secondary", this);
    auto* archive = role_button(ARCHIVE_TITLE, QStringLiteral("archive_button"), "primary", this);
    auto* close_button = role_button(QStringLiteral("Schließen"), QStringLiteral("close_button"), "secondary", this);
    // Buttons are added in a different order than they were created: archive, save and print on
    // the left, close pushed to the right by the stretch.
    buttons->addWidget(archive);
    buttons->addWidget(save);
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(close_button);
    column->addLayout(buttons);
    // The status line starts as the source path in native separators; save, print and archive
    // overwrite it with their outcome.
    status_ = new QLabel(QDir::toNativeSeparators(document_.source_path()), this);
    status_->setObjectName(QStringLiteral("window_status"));
    status_->setProperty("role", "status");
    column->addWidget(status_);

    connect(save, &QPushButton::clicked, this, &ReceivedInvoiceWindow::_save_page);
    connect(print, &QPushButton::clicked, this, &ReceivedInvoiceWindow::_print);
    connect(archive, &QPushButton::clicked, this, &ReceivedInvoiceWindow::_archive);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
}

QWidget* ReceivedInvoiceWindow::_build_pages()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("page_view"));
    scroll->setAlignment(Qt::AlignHCenter);
    auto* pages = new QWidget(scroll);
    auto* stack = new QVBoxLayout(pages);
    // Pages are rendered at the device pixel ratio so they stay sharp: on a 2x screen an A4 page
    // of 595 pt becomes 595 × 1.4 × 2 = 1666 pixels wide.
    const QList<QImage> images = pdf_page_images(document_.page_pdf(), PAGE_SCALE * devicePixelRatioF());
    for (qsizetype i = 0; i < images.size(); ++i) {
        auto* page = new QLabel(pages);
        // Object names count from 1: page_1, page_2, and so on.
        page->setObjectName(QStringLiteral("page_%1").arg(i + 1));
        QPixmap pixmap = QPixmap::fromImage(images.at(i));
        // Setting the ratio back on the pixmap makes it display at its logical size, 833 pixels
        // for that page.
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        page->setPixmap(pixmap);
        page->setFrameShape(QFrame::Box);
        stack->addWidget(page, 0, Qt::AlignHCenter);
    }
    scroll->setWidget(pages);
    return scroll;
}

QWidget* ReceivedInvoiceWindow::_build_notes()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Prüfung der Rechnung"), box);
    heading->setProperty("role", "heading");
    column->addWidget(heading);
    auto* notes = new QListWidget(box);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setWordWrap(true);
    notes->setAlternatingRowColors(true);
    // Errors are listed before hints, each with its German prefix.
    for (const QString& error : document_.verdict().errors)
        notes->addItem(QStringLiteral("Fehler: ") + error);
    for (const QString& hint : document_.verdict().hints)
        notes->addItem(QStringLiteral("Hinweis: ") + hint);
    // The placeholder line appears only when there are neither errors nor hints.
    if (notes->count() == 0)
        notes->addItem(QStringLiteral("Keine Anmerkungen."));
    column->addWidget(notes, 1);
    return box;
}

void ReceivedInvoiceWindow::_save_page()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The proposed path is the user's documents folder plus the document's page file name.
    std::optional<QString> path = desktop_.choose_save_file(this, SAVE_TITLE, QDir(folder).filePath(document_.page_file_name()),
                                                            QStringLiteral("PDF-Dateien (*.pdf)"));
    // No path means the chooser returned nothing; then nothing is saved.
    if (!path)
        return;
    // A ".pdf" suffix is added unless one is present in any case: "Rechnung" becomes
    // "Rechnung.pdf", while "x.PDF" stays as typed.
    if (!path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    try {
        document_.save_page(*path);
        status_->setText(QStringLiteral("Gespeichert: %1").arg(QDir::toNativeSeparators(*path)));
    } catch (const ConfigError& error) {
        message_boxes_.critical(this, SAVE_TITLE, QString::fromUtf8(error.what()));
    }
}

void ReceivedInvoiceWindow::_print()
{
    // The status changes only when print_pdf reports true.
    if (desktop_.print_pdf(this, document_.title(), document_.page_pdf()))
        status_->setText(QStringLiteral("An den Drucker gegeben."));
}

void ReceivedInvoiceWindow::_archive()
{
    // An empty inbox folder stops here with a warning; archive() is never called.
    if (inbox_folder_.isEmpty()) {
        message_boxes_.warning(this, ARCHIVE_TITLE,
                               QStringLiteral("Die Ordner der Firma sind nicht bekannt – bitte die Einstellungen der "
                                              "Firma prüfen."));
        return;
    }
    try {
        const InboxArchive::Kept kept = document_.archive(inbox_folder_);
        status_->setText(kept.message);
        // The message from the archive is shown twice: in the status line, where it stays, and in
        // a box.
        message_boxes_.information(this, ARCHIVE_TITLE, kept.message);
    } catch (const FileDeliveryError& error) {
        message_boxes_.critical(this, ARCHIVE_TITLE, QString::fromUtf8(error.what()));
    }
}

}  // namespace tabulon
