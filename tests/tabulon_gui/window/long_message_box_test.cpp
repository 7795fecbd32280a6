// The box that reports a run with many notes: it stays on the screen and its text scrolls.

#include "tabulon_gui/long_message_box.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tabulon {

TEST(LongMessageBox, ManyNotesScrollInsideABoxThatFitsTheScreen)
{
    // A heading and 120 long notes, far more lines than any screen shows.
    QStringList notes{QStringLiteral("Fehler (bitte beheben und die Rechnung neu erstellen):")};
    for (int i = 1; i <= 120; ++i) {
        notes << QStringLiteral("  • Regelprüfung: Position %1: Einzelpreis fehlt – Spalte E (Mapping › Positionen › "
                                "Einzelpreis) füllen (BR-26)")
                     .arg(i);
    }
    const QString text = notes.join(u'\n');
    ASSERT_TRUE(LongMessageBox::is_long(text));
    // A short success text stays an ordinary box.
    EXPECT_FALSE(LongMessageBox::is_long(QStringLiteral("eRechnung erfolgreich erstellt!\n\nPDF:  /a.pdf\nXML:  /a.xml")));

    LongMessageBox box(QMessageBox::Warning, QStringLiteral("eRechnung erstellt – nicht gültig"), text);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // The available geometry leaves out panels and taskbars, so the box must fit the usable area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(box.height(), screen.height());
    EXPECT_LE(box.width(), screen.width());
    auto* view = box.findChild<QPlainTextEdit*>(QStringLiteral("long_message_box.text"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->toPlainText(), text);
    // A maximum above 0 means the text is taller than its view and scrolls inside the box.
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
}

}  // namespace tabulon
