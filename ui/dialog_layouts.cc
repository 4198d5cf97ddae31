/*
 * Holds fixed layout tables for two dialogs, the main conversion dialog and the dialog asking for
 * missing parameters, and returns them through two accessors. Each ControlLayout row gives a
 * control id, a name, a kind, an initial text and four numbers, and some rows add an alignment and
 * a flag. In both tables every row with kNoId has a name and every row with an id has an empty
 * name. Each DialogLayout joins a title, four numbers, a boolean and its control table. Every
 * table is constexpr at namespace scope, so the references returned stay valid for the whole run.
 */
#include "ui/dialog_layouts.h"

namespace tx8conv {
namespace {

using enum ControlKind;
// Short aliases keep the rows on few lines; kLeft is used only by the progress line, the one row
// that also sets the trailing flag.
constexpr TextAlignment kCentre = TextAlignment::kCentre;
constexpr TextAlignment kRight = TextAlignment::kRight;
constexpr TextAlignment kLeft = TextAlignment::kLeft;

// The notice at the top of the main dialog: converted programs can crash a machine.
constexpr std::string_view kNotice =
    "Konvertierte Programme vor dem ersten Einsatz an der Maschine prüfen!";

// The rows are not in screen order: the second numbers run 221, 221, 17, 28 and so on, so any
// order a consumer needs must come from elsewhere.
constexpr ControlLayout kMainControls[] = {
    {kOkButton, "", kPushButton, "OK / Konvertieren", 192, 221, 108, 14},
    {kCancelButton, "", kPushButton, "Abbruch", 12, 221, 50, 14},
    {kNoId, "label_source_folder", kStaticText,
     "Verzeichnis/Ordner, in dem sich die zu konvertierenden Dateien befinden:", 14, 17, 236, 8},
    {kSourceFolderField, "", kEditField, "C:\\", 12, 28, 236, 12},
    {kBrowseSourceButton, "", kPushButton, "Ändern", 250, 28, 50, 12},
    {kNoId, "label_target_folder", kStaticText,
     "Verzeichnis/Ordner, in das die konvertieren Dateien gespeichert werden:", 14, 69, 236, 8},
    {kTargetFolderField, "", kEditField, "C:\\", 12, 87, 236, 12},
    {kBrowseTargetButton, "", kPushButton, "Ändern", 250, 87, 50, 12},
    {kNoId, "label_file_mask", kStaticText, "Dateimaske (z.B. *.CNC):", 13, 47, 80, 8},
    {kFileMaskField, "", kEditField, "*.CNC", 94, 45, 154, 12},
    {kProgressLine, "", kStaticText, "", 12, 203, 288, 11, kLeft, true},
    {kProgressLabel, "", kStaticText, "Fortlauf der Konvertierung", 13, 193, 100, 8},
    {kNoId, "label_extension", kStaticText,
     "Neue Dateierweiterung, ohne Punkt eingeben (z.B. CNC):", 13, 106, 183, 8},
    {kNoId, "note_extension", kStaticText, "(ersetzt alle alten gültigen Erweiterungen)", 13, 114,
     135, 8},
    {kExtensionField, "", kEditField, "T8D", 197, 104, 28, 12},
    {kNoId, "note_target_folder", kStaticText, "(schon vorhandene Dateien werden überschrieben)",
     14, 77, 228, 8},
    {kNoId, "notice", kStaticText, kNotice, 10, 1, 288, 8, kCentre},
    {kNoId, "label_prefix", kStaticText, "Evtl. Zeichenfolge am Anfang der neuen Datei:", 14, 145,
     150, 8},
    {kPrefixField, "", kEditField, "", 163, 143, 137, 12},
    {kNoId, "label_suffix", kStaticText, "Evtl. Zeichenfolge am Ende der neuen Datei:", 14, 159,
     150, 8},
    {kSuffixField, "", kEditField, "", 163, 157, 137, 12},
    {kMapFileLabel, "", kStaticText,
     "INI-Datei für die Konvertierungsoptionen (im Prog-Verz.):", 14, 128, 178, 8},
    {kMapFileField, "", kEditField, "Varsik.INI", 192, 127, 64, 12},
    {kEditMapFileButton, "", kPushButton, "Bearbeiten", 258, 127, 42, 12},
    {kRemoveM40M41Box, "", kCheckBox, "M40 und M41-Befehle bei der Konvertierung entfernen", 14,
     171, 186, 12},
};

// Nine label and field pairs: each label's first and third numbers add up to 132, for example 42 +
// 90 and 26 + 106, every field's first number is 136, and the second numbers step by 15.
constexpr ControlLayout kMissingParameterControls[] = {
    {kOkButton, "", kPushButton, "OK", 104, 182, 122, 14},
    {kCancelButton, "", kPushButton, "Abbruch", 12, 182, 72, 14},
    {kNoId, "label_material_diameter", kStaticText, "Materialdurchmesser", 42, 36, 90, 8, kRight},
    {kMaterialDiameterField, "", kEditField, "", 136, 34, 62, 12},
    {kNoId, "label_parting_feed", kStaticText, "Vorschub zum Abstechen", 42, 51, 90, 8, kRight},
    {kPartingFeedField, "", kEditField, "", 136, 49, 62, 12},
    {kNoId, "label_part_length", kStaticText, "Teilelänge", 42, 66, 90, 8, kRight},
    {kPartLengthField, "", kEditField, "", 136, 64, 62, 12},
    {kNoId, "label_parting_speed", kStaticText, "Drehzahl zum Abstechen", 32, 81, 100, 8, kRight},
    {kPartingSpeedField, "", kEditField, "", 136, 79, 62, 12},
    {kNoId, "label_parting_tool_width", kStaticText, "Abstechstahlbreite", 42, 96, 90, 8, kRight},
    {kPartingToolWidthField, "", kEditField, "", 136, 94, 62, 12},
    {kNoId, "label_zero_point", kStaticText, "Nullpunktwert", 42, 111, 90, 8, kRight},
    {kZeroPointField, "", kEditField, "", 136, 109, 62, 12},
    {kNoId, "label_part_diameter", kStaticText, "Teiledurchmesser zum Abstechen", 26, 126, 106, 8,
     kRight},
    {kPartDiameterField, "", kEditField, "", 136, 124, 62, 12},
    {kNoId, "label_tube_inner_diameter", kStaticText, "Rohrinnendurchmesser", 26, 141, 106, 8,
     kRight},
    {kTubeInnerDiameterField, "", kEditField, "", 136, 139, 62, 12},
    {kNoId, "label_chamfer", kStaticText, "Fase am abgestochenen Teil", 26, 156, 106, 8, kRight},
    {kChamferField, "", kEditField, "", 136, 154, 62, 12},
    {kNoId, "notice", kStaticText,
     "Es fehlen Werte zur Konvertierung der Datei\nBitte tragen Sie diese nach!", 14, 4, 156, 19},
    {kNoId, "frame_values", kEtchedFrame, "", 12, 24, 214, 152},
    {kViewFileButton, "", kPushButton, "Datei anschauen", 162, 5, 64, 14},
};

// The boolean is true here and false for the missing-parameter dialog.
constexpr DialogLayout kMainDialog = {
    "Dateien von Tx8 nach Tx8D konvertieren ® (Funktion ohne Gewähr)",
    30,
    9,
    317,
    241,
    true,
    kMainControls};

constexpr DialogLayout kMissingParameterDialog = {"Fehlende Parameter",     80, 27, 243, 204, false,
                                                  kMissingParameterControls};

}  // namespace

// Returns a reference to static storage; the table is shared and never copied or rebuilt.
const DialogLayout& main_dialog_layout() { return kMainDialog; }

const DialogLayout& missing_parameter_layout() { return kMissingParameterDialog; }

}  // namespace tx8conv
