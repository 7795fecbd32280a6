#pragma once

#include <QString>

namespace tabulon {

class App;
class CompanyStore;

// docs/hilfe.html in the resource folder, else the one in the data root (in a development run
// both are the same file); empty when neither exists.
QString help_page_path(const CompanyStore& store);

// The "Hilfe" button: hands the help page to the web browser without waiting for it, or says
// that there is none.
void _open_help(App& app);

}  // namespace tabulon
