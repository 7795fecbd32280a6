/*
 * Finds the help page and opens it. help_page_path tries the resource folder and then the data
 * root. _open_help reports through the app's message boxes when no page exists or the browser
 * cannot be started.
 */
#include "tabulon_gui/help_page.h"

#include "tabulon_gui/app.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

namespace {

const QString HELP_PAGE = QStringLiteral("docs/hilfe.html");

}  // namespace

QString help_page_path(const CompanyStore& store)
{
    for (const QString& candidate : {store._asset_path(HELP_PAGE), QDir(store.data_root()).filePath(HELP_PAGE)}) {
        // isFile rejects a directory of that name as well as a missing path.
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}

void _open_help(App& app)
{
    const QString page = help_page_path(app.store());
    if (page.isEmpty()) {
        app.message_boxes().information(&app, QStringLiteral("Hilfe"), QStringLiteral("Dokumentation nicht gefunden."));
        return;
    }
    // On failure the path is shown so the user can open the file by hand.
    if (!app.desktop().open_in_browser(page)) {
        app.message_boxes().warning(&app, QStringLiteral("Hilfe"),
                                    QStringLiteral("Der Web-Browser konnte nicht gestartet werden.\n"
                                                   "Die Hilfe liegt hier:\n%1")
                                        .arg(page));
    }
}

}  // namespace tabulon
