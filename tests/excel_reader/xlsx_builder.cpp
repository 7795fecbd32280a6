/*
 * Wraps libxlsxwriter so a test can write an .xlsx file as one chained expression. The constructor
 * opens the workbook; sheet() must come next, since it sets the worksheet that every later cell,
 * merge, image and table call writes to; save() closes the file and returns its path. Cells and
 * ranges are given in A1 notation through the library's CELL and RANGE macros. Library errors on
 * images, names, tables and closing become non-fatal test failures, not exceptions.
 */
#include "xlsx_builder.h"

#include <gtest/gtest.h>

namespace tabulon::test {

XlsxBuilder::XlsxBuilder(const QString& path)
    : path_(path), workbook_(workbook_new(path.toUtf8().constData()))
{
    // One shared format created up front, so every date() cell shows day.month.year instead of the
    // date's serial number.
    date_format_ = workbook_add_format(workbook_);
    format_set_num_format(date_format_, "dd.mm.yyyy");
}

// Closes a workbook that save() has not closed, so the file is still written; after save()
// workbook_ is null and nothing happens here.
XlsxBuilder::~XlsxBuilder()
{
    if (workbook_) {
        workbook_close(workbook_);
    }
}

XlsxBuilder& XlsxBuilder::sheet(const char* name)
{
    current_ = workbook_add_worksheet(workbook_, name);
    return *this;
}

XlsxBuilder& XlsxBuilder::activate()
{
    worksheet_activate(current_);
    return *this;
}

XlsxBuilder& XlsxBuilder::text(const char* a1, const char* value)
{
    worksheet_write_string(current_, CELL(a1), value, nullptr);
    return *this;
}

XlsxBuilder& XlsxBuilder::number(const char* a1, double value)
{
    worksheet_write_number(current_, CELL(a1), value, nullptr);
    return *this;
}

// Adds a new format object to the workbook on each call, even when the format code repeats.
XlsxBuilder& XlsxBuilder::number(const char* a1, double value, const char* format_code)
{
    lxw_format* format = workbook_add_format(workbook_);
    format_set_num_format(format, format_code);
    worksheet_write_number(current_, CELL(a1), value, format);
    return *this;
}

XlsxBuilder& XlsxBuilder::date(const char* a1, const QDate& value)
{
    // The time of day is zero, so the cell holds a whole-day serial.
    lxw_datetime datetime = {value.year(), value.month(), value.day(), 0, 0, 0.0};
    worksheet_write_datetime(current_, CELL(a1), &datetime, date_format_);
    return *this;
}

XlsxBuilder& XlsxBuilder::formula_text(const char* a1, const char* formula, const char* cached)
{
    worksheet_write_formula_str(current_, CELL(a1), formula, nullptr, cached);
    return *this;
}

// cached is written into the file as the formula's result.
XlsxBuilder& XlsxBuilder::formula_number(const char* a1, const char* formula, double cached)
{
    worksheet_write_formula_num(current_, CELL(a1), formula, nullptr, cached);
    return *this;
}

// The value goes to the range's top-left cell.
XlsxBuilder& XlsxBuilder::merge(const char* range, const char* value)
{
    worksheet_merge_range(current_, RANGE(range), value, nullptr);
    return *this;
}

XlsxBuilder& XlsxBuilder::image(const char* a1, const QString& png_path)
{
    EXPECT_EQ(worksheet_insert_image(current_, CELL(a1), png_path.toUtf8().constData()), LXW_NO_ERROR) << png_path.toStdString();
    return *this;
}

XlsxBuilder& XlsxBuilder::name(const char* name, const char* formula)
{
    EXPECT_EQ(workbook_define_name(workbook_, name, formula), LXW_NO_ERROR) << name;
    return *this;
}

// columns must stay alive until worksheet_add_table has read them through column_list, which ends
// with a null pointer to mark its end.
XlsxBuilder& XlsxBuilder::table(const char* range, const char* table_name, std::initializer_list<const char*> headers,
                                bool totals_row)
{
    std::vector<lxw_table_column> columns(headers.size());
    std::vector<lxw_table_column*> column_list;
    std::size_t i = 0;
    for (const char* header : headers) {
        columns[i].header = const_cast<char*>(header);
        column_list.push_back(&columns[i]);
        ++i;
    }
    column_list.push_back(nullptr);
    lxw_table_options options = {};
    options.name = const_cast<char*>(table_name);
    options.total_row = totals_row ? LXW_TRUE : LXW_FALSE;
    options.columns = column_list.data();
    EXPECT_EQ(worksheet_add_table(current_, RANGE(range), &options), LXW_NO_ERROR) << table_name;
    return *this;
}

QString XlsxBuilder::save()
{
    // Closing writes the file; workbook_ is set to null so the destructor does not close it a
    // second time, and no builder call is valid after this.
    EXPECT_EQ(workbook_close(workbook_), LXW_NO_ERROR) << path_.toStdString();
    workbook_ = nullptr;
    return path_;
}

}  // namespace tabulon::test
