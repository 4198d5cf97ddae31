// The DialogView of a Qt dialog built by build_dialog: controls are found by their ids,
// message boxes go through the dialog's MessageBoxFunction with the dialog as owner, and
// the wait cursor is the application's override cursor.
#ifndef TX8CONV_UI_QT_QT_DIALOG_VIEW_H_
#define TX8CONV_UI_QT_QT_DIALOG_VIEW_H_

#include <QDialog>

#include "ui/dialog_view.h"
#include "ui/qt/dialog_services.h"

namespace tx8conv {

class QtDialogView : public DialogView {
 public:
  QtDialogView(QDialog& dialog, MessageBoxFunction show_message);

  std::string control_text(int id, std::size_t capacity) override;
  void set_control_text(int id, std::string_view text) override;
  bool is_checked(int id) override;
  void set_checked(int id, bool checked) override;
  void set_enabled(int id, bool enabled) override;
  bool show_message_box(const UserMessage& message) override;
  void show_wait_cursor() override;
  void restore_cursor() override;
  void refresh() override;
  void discard_typed_keys() override;
  void set_title(std::string_view title) override;
  void close(int result) override;

 private:
  // The control `id`, or null for an id the dialog does not have.
  QWidget* control(int id) const;

  QDialog& dialog_;
  MessageBoxFunction show_message_;
};

}  // namespace tx8conv

#endif  // TX8CONV_UI_QT_QT_DIALOG_VIEW_H_
