#pragma once

#include "einvoice_reader/received_document.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace tabulon {

class Desktop;
class MessageBoxes;

// A received e-invoice in a window of its own: its page as the own layout draws it, the check's
// errors and hints beside it, and buttons to save the page as PDF, print it and keep the
// received file in the company's inbox archive.
class ReceivedInvoiceWindow : public QWidget
{
    Q_OBJECT

public:
    // `inbox_folder` empty: the company's folders are unknown, archiving says so.
    ReceivedInvoiceWindow(ReceivedDocument document, QString inbox_folder, MessageBoxes& message_boxes,
                          Desktop& desktop, QWidget* parent = nullptr);

    const ReceivedDocument& document() const { return document_; }

    // Pixels per point of the page images: about 100 dpi, readable at a glance.
    static constexpr qreal PAGE_SCALE = 1.4;

private:
    QWidget* _build_pages();
    QWidget* _build_notes();
    void _save_page();
    void _print();
    void _archive();

    ReceivedDocument document_;
    QString inbox_folder_;
    MessageBoxes& message_boxes_;
    Desktop& desktop_;
    QLabel* status_ = nullptr;
};

}  // namespace tabulon
