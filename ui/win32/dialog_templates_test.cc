// The templates of dialogs.rc against the layout tables that every view of the dialogs
// shares: each control's id, class, style, text, position and size, in tab order.
#include <gtest/gtest.h>

#include "ui/dialog_layouts.h"
#include "ui/win32/dialog_templates.h"
#include "ui/win32/win32_test_support.h"

namespace tx8conv {
namespace {

// The window class that a template control of `kind` must name. Etched frames are Static controls
// as well, and the test compares the name without regard to case.
std::string_view class_for(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
    case ControlKind::kCheckBox:
      return "Button";
    case ControlKind::kEditField:
      return "Edit";
    case ControlKind::kStaticText:
    case ControlKind::kEtchedFrame:
      return "Static";
  }
  // Reached only by a value outside the enum. The empty name then matches no control, so the test
  // fails.
  return "";
}

// The SS_ type value for a static text's alignment. Alignment lives inside SS_TYPEMASK, so the
// whole type field is compared.
DWORD static_alignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::kCentre:
      return SS_CENTER;
    case TextAlignment::kRight:
      return SS_RIGHT;
    case TextAlignment::kLeft:
      return SS_LEFT;
  }
  return SS_LEFT;
}

// The style bits that tell one kind of control from another, as the layout asks for them.
void expect_kind_style(const ControlLayout& layout, DWORD style) {
  switch (layout.kind) {
    case ControlKind::kPushButton:
      // BS_DEFPUSHBUTTON differs from BS_PUSHBUTTON inside BS_TYPEMASK, so a default button fails
      // here.
      EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << "never a default button";
      break;
    case ControlKind::kCheckBox:
      EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
      break;
    case ControlKind::kEditField:
      // Single-line and left-aligned, without ES_AUTOHSCROLL, so typing stops at the field's
      // visible width.
      EXPECT_EQ(style & (ES_CENTER | ES_RIGHT | ES_MULTILINE | ES_AUTOHSCROLL), 0u);
      EXPECT_NE(style & WS_BORDER, 0u);
      break;
    case ControlKind::kStaticText:
      EXPECT_EQ(style & SS_TYPEMASK, static_alignment(layout.alignment));
      // Both ways: a sunken frame where the layout asks for one, and none anywhere else.
      EXPECT_EQ((style & SS_SUNKEN) != 0, layout.sunken);
      break;
    case ControlKind::kEtchedFrame:
      EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_ETCHEDFRAME));
      break;
  }
}

TEST(DialogTemplatesTest, TemplatesMatchTheLayouts) {
  const struct {
    int number;
    const DialogLayout& layout;
  } dialogs[] = {{kMainDialogTemplate, main_dialog_layout()},
                 {kMissingParameterTemplate, missing_parameter_layout()}};
  for (const auto& [number, layout] : dialogs) {
    SCOPED_TRACE(testing::Message() << "template " << number);
    const std::optional<DialogTemplate> dialog = read_dialog_template(number);
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->title, layout.title);
    EXPECT_EQ((std::vector<int>{dialog->x, dialog->y, dialog->width, dialog->height}),
              (std::vector<int>{layout.x, layout.y, layout.width, layout.height}));
    EXPECT_EQ(dialog->font_name, "MS Sans Serif");
    EXPECT_EQ(dialog->font_size, 8);
    // Every bit of the modal frame must be set; other style bits may also be present.
    const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
    EXPECT_EQ(dialog->style & frame, frame);
    // Neither dialog can be minimised, maximised or resized.
    EXPECT_EQ(dialog->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    // The caption's help button needs DS_CONTEXTHELP and WS_EX_CONTEXTHELP together, so each must
    // follow the layout's flag.
    EXPECT_EQ((dialog->style & DS_CONTEXTHELP) != 0, layout.context_help);
    EXPECT_EQ((dialog->ex_style & WS_EX_CONTEXTHELP) != 0, layout.context_help);

    // The controls are paired by index, which is their tab order, so the counts must match before
    // the loop starts.
    ASSERT_EQ(dialog->controls.size(), layout.controls.size());
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
      const ControlLayout& expected = layout.controls[i];
      const TemplateControl& control = dialog->controls[i];
      SCOPED_TRACE(testing::Message()
                   << "control " << i + 1 << " (" << expected.id << " " << expected.name << ")");
      EXPECT_EQ(control.id, expected.id);
      EXPECT_STRCASEEQ(control.class_name.c_str(), class_for(expected.kind).data());
      EXPECT_EQ(control.text, expected.text);
      EXPECT_EQ((std::vector<int>{control.x, control.y, control.width, control.height}),
                (std::vector<int>{expected.x, expected.y, expected.width, expected.height}));
      EXPECT_NE(control.style & WS_VISIBLE, 0u);
      // Every control starts enabled, and the dialog logic disables some of them at run time.
      EXPECT_EQ(control.style & WS_DISABLED, 0u) << "the logic disables controls";
      // Only push buttons, edit fields and check boxes are tab stops; static texts and frames must
      // not be.
      const bool tab_stop = expected.kind == ControlKind::kPushButton ||
                            expected.kind == ControlKind::kEditField ||
                            expected.kind == ControlKind::kCheckBox;
      EXPECT_EQ((control.style & WS_TABSTOP) != 0, tab_stop);
      expect_kind_style(expected, control.style);
    }
  }
}

}  // namespace
}  // namespace tx8conv
