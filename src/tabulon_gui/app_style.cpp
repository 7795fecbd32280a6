/*
 * Styles the main window once at start: it registers fallback fonts for the two fonts the style
 * sheet names and then loads the compiled-in style sheet onto the window. When the resource cannot
 * be opened the window keeps Qt's default look.
 */
#include "tabulon_gui/app_style.h"

#include <QFile>
#include <QFont>
#include <QWidget>

namespace tabulon {

namespace {

void install_font_substitutes()
{
    // Substitutes are only inserted when none are registered yet, so a second call does not append
    // the same list again.
    if (QFont::substitutes(QStringLiteral("Segoe UI")).isEmpty())
        QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                                   {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                    QStringLiteral("Helvetica Neue"), QStringLiteral("Arial")});
    if (QFont::substitutes(QStringLiteral("Consolas")).isEmpty())
        QFont::insertSubstitutions(QStringLiteral("Consolas"),
                                   {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Menlo"),
                                    QStringLiteral("Courier New")});
}

}  // namespace

void apply_app_style(QWidget& window)
{
    install_font_substitutes();
    // A path in the Qt resource system, compiled into the program.
    QFile sheet(QStringLiteral(":/tabulon/style/tabulon.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

}  // namespace tabulon
