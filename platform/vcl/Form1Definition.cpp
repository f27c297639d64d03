/*
 * Holds the main window's layout as compile-time constants, with no code that builds or changes a
 * control. The grid options feed the two column definitions, these go into the control array, and
 * the form refers to that array through a span. Callers get a reference to the one finished form.
 */
#include "platform/vcl/Form1Definition.h"

#include <array>

namespace {

// Without dgRowSelect among them, dgEditing lets GridController open a cell editor in either grid.
constexpr TDBGridOptions kGridOptions = dgEditing | dgTitles | dgIndicator | dgColLines |
                                        dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

// The source grid keeps its current cell marked when the focus moves to the
// import button, so that the user sees what the button copies.
constexpr GridColumnDefinition kSourceColumn{"Name", "Name", 439,
                                             kGridOptions | dgAlwaysShowSelection};
// Lacks dgAlwaysShowSelection, so GridController highlights this grid's current cell only while
// the grid has the focus.
constexpr GridColumnDefinition kTargetColumn{"Name", "Name", 439, kGridOptions};

// The order here is the creation and stacking order, while tab_order is separate: focus goes from
// the upper grid to the lower one and then to the button between them. Vertical positions are
// absolute, so a height change means moving what follows: DBGrid1 ends at 88 + 120 = 208, the
// button starts at 216 and ends at 241, and Label2 follows at 248. The array's length is deduced
// from its entries.
constexpr std::array kControls{
    ControlDefinition{
        .name = "Label3",
        .kind = ControlKind::kLabel,
        .left = 8,
        .top = 8,
        .width = 445,
        .height = 39,
        .caption = "Mit diesem Tool können Sie benutzerdefinierte Etikettenformate, die Sie in "
                   "Pelora 6.0 angelegt haben, nach Pelora 6.5 importieren. Wählen Sie in der "
                   "oberen Tabelle einen zu importierenden Etikettentyp aus und kopieren Sie ihn "
                   "mit dem Knopf darunter.",
        .auto_size = true,
        .word_wrap = true},
    ControlDefinition{.name = "Label1",
                      .kind = ControlKind::kLabel,
                      .left = 16,
                      .top = 72,
                      .width = 239,
                      .height = 13,
                      .caption = "Benutzerdefinierte Etikettentypen von Pelora 6.0:",
                      .auto_size = true},
    ControlDefinition{.name = "DBGrid1",
                      .kind = ControlKind::kDBGrid,
                      .left = 8,
                      .top = 88,
                      .width = 473,
                      .height = 120,
                      .tab_order = 0,
                      .column = kSourceColumn},
    ControlDefinition{.name = "BitBtn1",
                      .kind = ControlKind::kBitBtn,
                      .left = 201,
                      .top = 216,
                      .width = 89,
                      .height = 25,
                      .caption = "Importieren",
                      .tab_order = 2,
                      .enabled = false,
                      .glyph = "BitBtn1Glyph"},
    ControlDefinition{.name = "Label2",
                      .kind = ControlKind::kLabel,
                      .left = 16,
                      .top = 248,
                      .width = 239,
                      .height = 13,
                      .caption = "Benutzerdefinierte Etikettentypen von Pelora 6.5:",
                      .auto_size = true},
    ControlDefinition{.name = "DBGrid2",
                      .kind = ControlKind::kDBGrid,
                      .left = 8,
                      .top = 264,
                      .width = 473,
                      .height = 120,
                      .tab_order = 1,
                      .column = kTargetColumn},
    ControlDefinition{.name = "LabelUDB2Name",
                      .kind = ControlKind::kLabel,
                      .left = 8,
                      .top = 385,
                      .width = 138,
                      .height = 13,
                      .caption = "Noch keine Ziel-DB geöffnet",
                      .show_hint = true,
                      .auto_size = true},
};

// `controls` only points into kControls, which therefore has to be a static constant defined
// before this one.
constexpr FormDefinition kForm1{
    .name = "Form1",
    .caption = "Etikettenformat-Import Pelora 6.5",
    .client_width = 491,
    .client_height = 404,
    .font_name = "MS Sans Serif",
    .font_height = 11,
    .position = poScreenCenter,
    .single_border = true,
    .controls = kControls,
};

}  // namespace

// The form lives as long as the program, so references to it and pointers from Find stay valid.
const FormDefinition& Form1Definition() {
  return kForm1;
}
