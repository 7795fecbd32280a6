#pragma once

#include <QDate>
#include <QString>

#include <xlsxwriter.h>

#include <initializer_list>
#include <vector>

namespace tabulon::test {

// Writes a small invoice workbook with libxlsxwriter, cells by A1 address. Formulas carry the
// cached result that a spreadsheet program would have stored. save() writes the file.
class XlsxBuilder
{
public:
    explicit XlsxBuilder(const QString& path);
    ~XlsxBuilder();
    XlsxBuilder(const XlsxBuilder&) = delete;
    XlsxBuilder& operator=(const XlsxBuilder&) = delete;

    // Adds a sheet and makes it the one the following writes go to.
    XlsxBuilder& sheet(const char* name);
    // Makes the current sheet the one selected when the workbook is opened.
    XlsxBuilder& activate();

    XlsxBuilder& text(const char* a1, const char* value);
    XlsxBuilder& number(const char* a1, double value);
    // A number shown with the number format `format_code`, for example "00000".
    XlsxBuilder& number(const char* a1, double value, const char* format_code);
    XlsxBuilder& date(const char* a1, const QDate& value);
    XlsxBuilder& formula_text(const char* a1, const char* formula, const char* cached);
    XlsxBuilder& formula_number(const char* a1, const char* formula, double cached);
    XlsxBuilder& merge(const char* range, const char* value);
    // A picture (a company logo) with its top-left corner in the cell.
    XlsxBuilder& image(const char* a1, const QString& png_path);
    // A workbook-level name, or a sheet-level one when `name` is "Sheet!Name".
    XlsxBuilder& name(const char* name, const char* formula);
    // A table over `range` on the current sheet with its header in the first row and, when asked,
    // a totals row in the last (write its cells after this call).
    XlsxBuilder& table(const char* range, const char* table_name, std::initializer_list<const char*> headers,
                       bool totals_row = false);

    // Writes the file; returns its path.
    QString save();

private:
    QString path_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* current_ = nullptr;
    lxw_format* date_format_ = nullptr;
};

}  // namespace tabulon::test
