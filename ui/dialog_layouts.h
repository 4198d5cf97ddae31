// The two dialogs as templates: title, size, and every control with its id, kind, text,
// position and size, in tab order. Positions and sizes are dialog units: a quarter of the
// dialog font's average character width across, an eighth of its height down.
//
// A view builds its windows from these tables; the behaviour (which controls are enabled,
// what the fields show after opening) belongs to the dialog logic.
#ifndef TX8CONV_UI_DIALOG_LAYOUTS_H_
#define TX8CONV_UI_DIALOG_LAYOUTS_H_

#include <span>
#include <string_view>

namespace tx8conv {

// Control ids of the main dialog.
inline constexpr int kNoId = -1;  // a static text without an id of its own
inline constexpr int kOkButton = 1;
inline constexpr int kCancelButton = 2;
inline constexpr int kSourceFolderField = 132;
inline constexpr int kBrowseSourceButton = 131;
inline constexpr int kTargetFolderField = 129;
inline constexpr int kBrowseTargetButton = 128;
inline constexpr int kFileMaskField = 130;
inline constexpr int kProgressLine = 124;
inline constexpr int kProgressLabel = 125;
inline constexpr int kExtensionField = 127;
inline constexpr int kPrefixField = 126;
inline constexpr int kSuffixField = 120;
inline constexpr int kMapFileLabel = 133;
inline constexpr int kMapFileField = 121;
inline constexpr int kEditMapFileButton = 122;
inline constexpr int kRemoveM40M41Box = 123;

// Control ids of the missing-parameter dialog (OK and "Abbruch" are 1 and 2 there too).
inline constexpr int kMaterialDiameterField = 150;
inline constexpr int kPartingFeedField = 155;
inline constexpr int kPartLengthField = 156;
inline constexpr int kPartingSpeedField = 157;
inline constexpr int kPartingToolWidthField = 153;
inline constexpr int kZeroPointField = 159;
inline constexpr int kPartDiameterField = 154;
inline constexpr int kTubeInnerDiameterField = 161;
inline constexpr int kChamferField = 151;
inline constexpr int kViewFileButton = 152;

enum class ControlKind { kPushButton, kEditField, kStaticText, kCheckBox, kEtchedFrame };
enum class TextAlignment { kLeft, kCentre, kRight };

struct ControlLayout {
  int id;                 // kNoId for a static text without an id
  std::string_view name;  // what a control without an id is called; empty otherwise
  ControlKind kind;
  std::string_view text;  // UTF-8; "\n" starts a second line
  int x, y, width, height;
  TextAlignment alignment = TextAlignment::kLeft;
  bool sunken = false;  // a static text drawn with a sunken edge
};

struct DialogLayout {
  std::string_view title;
  int x, y, width, height;  // the position is relative to the screen or to the owner
  bool context_help;        // a help button in the caption
  std::span<const ControlLayout> controls;  // in tab order
};

// The main dialog, "Dateien von Tx8 nach Tx8D konvertieren ...".
const DialogLayout& main_dialog_layout();

// The dialog that asks for missing parting-off values.
const DialogLayout& missing_parameter_layout();

}  // namespace tx8conv

#endif  // TX8CONV_UI_DIALOG_LAYOUTS_H_
