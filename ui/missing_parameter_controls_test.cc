#include "ui/missing_parameter_controls.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/dialog_layouts.h"

namespace tx8conv {
namespace {

// Every value that a request asks for has an edit field of the dialog of its own.
TEST(MissingParameterControlsTest, EachFieldHasItsOwnEditFieldInTheDialog) {
  std::set<int> seen;
  for (const MissingParameterField& field : kMissingParameterFields) {
    SCOPED_TRACE(field.label);
    const int id = control_of(field);
    EXPECT_TRUE(seen.insert(id).second) << "control " << id << " holds two values";
    bool is_edit_field = false;
    for (const ControlLayout& control : missing_parameter_layout().controls)
      if (control.id == id) is_edit_field = control.kind == ControlKind::kEditField;
    EXPECT_TRUE(is_edit_field) << "control " << id;
  }
}

}  // namespace
}  // namespace tx8conv
