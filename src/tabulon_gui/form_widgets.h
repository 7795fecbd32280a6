#pragma once

#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tabulon {

// The building blocks that the settings and mapping dialogs share.

// A label in column 0 and a single-line entry in column 1 of `row`, the entry holding `initial`
// and named `object_name` (so tests and the window's own code can find it).
QLineEdit* _entry_row(QGridLayout* grid, int row, const QString& label, const QString& initial,
                      const QString& object_name);

// A style sheet giving "Segoe UI" at `points`. Fonts go through style sheets because the main
// window's style sheet would override a font set on the widget.
QString font_style(int points, bool bold);

// A hint: "Segoe UI" 8 points in grey.
QLabel* hint_label(const QString& text, QWidget* parent = nullptr);

// A heading in "Segoe UI" bold at `points`.
QLabel* heading_label(const QString& text, int points, QWidget* parent = nullptr);

// A horizontal line between the sections of a form.
QFrame* separator_line();

// An entry holding `text`, about `characters` average characters wide, named `object_name`.
QLineEdit* sized_entry(const QString& text, int characters, const QString& object_name);

// The label of a field row of the mapping form, indented under its section heading.
QLabel* indented_label(const QString& text);

// A push button named `object_name` whose look the style sheet picks by its `role` ("primary",
// "secondary").
QPushButton* role_button(const QString& text, const QString& object_name, const char* role, QWidget* parent);

// A section that folds away under a button reading `heading` (named `object_name`), added to
// `outer`; open at first when `open`. Gives the grid of the section's body, label column 0 and
// stretching entry column 1.
QGridLayout* fold_section(QVBoxLayout* outer, const QString& heading, const QString& object_name, bool open);

// Sets the width of an entry to about `characters` average characters of its font.
void set_width_in_characters(QWidget* widget, int characters);

}  // namespace tabulon
