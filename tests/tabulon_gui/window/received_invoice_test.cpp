// A received e-invoice opened in the window: chosen, dropped or named on the command line, shown
// as its page with the check's notes, saved as PDF, printed and kept in the inbox archive.

#include "app_harness.h"

#include "tabulon_gui/received_invoice_window.h"

#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace tabulon::test {
namespace {

// The reader's UBL sample. The assertions below take three things from it: its number R-1, its
// seller Verkäufer GmbH and its date 2025-03-01. Together these give the window title and the
// suggested file names "Verkäufer_GmbH_R-1_2025-03-01".
const QString RECEIVED = QStringLiteral(TABULON_SOURCE_DIR "/tests/einvoice_reader/data/received_ubl.xml");

// Each test starts with one company, "eingang", whose output folder lies in the test's temporary
// folder, so the inbox archive lands under ausgabe/Eingang, where the archive assertions look.
class ReceivedInvoice : public AppHarness
{
protected:
    ReceivedInvoice()
    {
        add_company(QStringLiteral("eingang"),
                    QStringLiteral("seller:\n  name: Käufer AG\noutput:\n  directory: '%1'\n  archive_directory: '%2'\n")
                        .arg(temp("ausgabe"), temp("ausgabe/Archiv"))
                        .toUtf8());
    }

    // The received window is a child of the main window and may appear only after events have run,
    // so this polls for up to 5000 ms. On timeout it returns nullptr, which each caller turns into
    // a failed assertion.
    ReceivedInvoiceWindow* invoice_window()
    {
        const auto found = [this] { return window().findChild<ReceivedInvoiceWindow*>(); };
        return QTest::qWaitFor([&found] { return found() != nullptr; }, 5000) ? found() : nullptr;
    }

    // Finds a push button by its object name and clicks it; a missing button fails with that name
    // in the message.
    static void click(QWidget* window, const char* name)
    {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(ReceivedInvoice, OpenedFileShowsItsPageAndNotesAndIsSavedPrintedAndArchived)
{
    open_window();
    // The scripted desktop answers the next file chooser with this path and records the request,
    // so its filter can be checked afterwards.
    desktop.file_answers.push_back(RECEIVED);
    click(&window(), "open_invoice_button");
    ReceivedInvoiceWindow* shown = invoice_window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(desktop.file_requests.at(0).detail, u"E-Rechnungen (*.xml *.pdf);;Alle Dateien (*)");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    EXPECT_EQ(shown->windowTitle(), u"Rechnung R-1 von Verkäufer GmbH – Tabulon");
    EXPECT_TRUE(shown->findChild<QLabel*>(QStringLiteral("verdict_line"))->text().startsWith(QStringLiteral("Gültig")));
    // A4 at the window's scale: the page is drawn, not left blank.
    const QPixmap page = shown->findChild<QLabel*>(QStringLiteral("page_1"))->pixmap();
    // 595 points is the width of an A4 page. The pixmap's width divided by its device pixel ratio
    // gives the label's width in logical pixels, which must lie within 2 of 595 × PAGE_SCALE.
    EXPECT_NEAR(page.width() / page.devicePixelRatio(), 595 * ReceivedInvoiceWindow::PAGE_SCALE, 2);
    const QImage image = page.toImage();
    // Samples every fourth pixel in each direction and counts those darker than grey 128. More
    // than 200 dark samples shows that text was drawn rather than a white page.
    int dark = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 200);
    QStringList notes;
    auto* list = shown->findChild<QListWidget*>(QStringLiteral("notes"));
    for (int i = 0; i < list->count(); ++i)
        notes << list->item(i)->text();
    EXPECT_TRUE(notes.join(u'\n').contains(QStringLiteral("Hinweis: Anhang (nicht angezeigt): Stundenzettel (stunden.pdf)")))
        << notes.join(u'\n').toStdString();

    // The answer has no extension, yet the file read back is seite.pdf, so saving appends .pdf.
    desktop.save_answers.push_back(temp("seite"));
    click(shown, "save_page_button");
    EXPECT_TRUE(desktop.save_requests.at(0).initial_text.endsWith(QStringLiteral("/Verkäufer_GmbH_R-1_2025-03-01.pdf")));
    EXPECT_TRUE(read(temp("seite.pdf")).startsWith("%PDF-"));

    click(shown, "print_button");
    ASSERT_EQ(desktop.printed.size(), 1u);
    // Printing hands the desktop the very bytes of the saved PDF.
    EXPECT_EQ(desktop.printed.at(0).second, read(temp("seite.pdf")));

    click(shown, "archive_button");
    const QString kept = temp("ausgabe/Eingang/Verkäufer_GmbH_R-1_2025-03-01.xml");
    EXPECT_EQ(read(kept), read(RECEIVED));
    // Archiving the same invoice again only reports it as already kept unchanged; the folder still
    // holds one file.
    click(shown, "archive_button");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.titles(), (QStringList{"Im Eingangsarchiv ablegen", "Im Eingangsarchiv ablegen"}));
    EXPECT_TRUE(boxes.shown.at(0).text.startsWith(QStringLiteral("Im Eingangsarchiv abgelegt: ")));
    EXPECT_TRUE(boxes.shown.at(1).text.contains(QStringLiteral("schon unverändert")));
    EXPECT_EQ(QDir(temp("ausgabe/Eingang")).entryList(QDir::Files).size(), 1);
}

TEST_F(ReceivedInvoice, FileThatIsNoInvoiceGetsAMessageAndNoWindow)
{
    write(temp("bestellung.xml"), "<?xml version=\"1.0\"?><Order xmlns=\"urn:x\"/>");
    open_window();
    desktop.file_answers.push_back(temp("bestellung.xml"));
    click(&window(), "open_invoice_button");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown.at(0).title, u"Rechnung öffnen");
    EXPECT_TRUE(boxes.shown.at(0).text.contains(QStringLiteral("ist keine E-Rechnung")));
    EXPECT_EQ(window().findChild<ReceivedInvoiceWindow*>(), nullptr);
}

TEST_F(ReceivedInvoice, DroppedOrNamedAtStartTheFileOpens)
{
    open_window();
    QMimeData mime;
    // The first URL is a workbook that does not exist and the second is the invoice; exactly one
    // received window must result.
    mime.setUrls({QUrl::fromLocalFile(temp("mappe.xlsx")), QUrl::fromLocalFile(RECEIVED)});
    // The enter event is checked on its own, because a real drag only drops where the enter event
    // was accepted.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window(), &drop);
    EXPECT_EQ(window().findChildren<ReceivedInvoiceWindow*>().size(), 1);
    close_window();

    // Opened from the file manager on a very first start (a company without a seller), the invoice
    // is not covered by the welcome box: that waits for a start without a file.
    add_company(QStringLiteral("neu"), QByteArray("seller:\n  name: ''\n"));
    // The active company "neu" has an empty seller name, which is the case in which a start
    // without a file shows the welcome box.
    write(root() + "/companies.json", R"({"active": "neu"})");
    AppOptions options;
    options.initial_invoice = RECEIVED;
    open_window(std::move(options));
    ReceivedInvoiceWindow* shown = invoice_window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->document().received().invoice.invoice_number, u"R-1");
    // Gives any delayed box time to appear before checking that none did.
    QTest::qWait(300);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.titles().join(',').toStdString();
}

}  // namespace
}  // namespace tabulon::test
