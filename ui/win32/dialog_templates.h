// The resource numbers of the two dialog templates in dialogs.rc, whose controls carry the
// ids of ui/dialog_layouts.h, and of the programs' icon in program_icon.rc.
#ifndef TX8CONV_UI_WIN32_DIALOG_TEMPLATES_H_
#define TX8CONV_UI_WIN32_DIALOG_TEMPLATES_H_

namespace tx8conv {

inline constexpr int kMainDialogTemplate = 1;
inline constexpr int kMissingParameterTemplate = 4;
inline constexpr int kProgramIcon = 1;

}  // namespace tx8conv

#endif  // TX8CONV_UI_WIN32_DIALOG_TEMPLATES_H_
