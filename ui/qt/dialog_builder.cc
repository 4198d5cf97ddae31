/*
 * Builds Qt widgets from a DialogLayout. build_dialog sets the font, derives dialog units from it
 * and shapes the window. It then creates each control, gives it pixel geometry, an id property and
 * an object name, and chains the tab order through focusable controls in layout order.
 * find_control and control_id map between ids and widgets, while connect_push_buttons and
 * handle_dialog_key route clicks and Return, Enter and Escape to one CommandHandler. FieldEdit
 * refuses typing that would overflow its visible width.
 */
#include "ui/qt/dialog_builder.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include "ui/qt/dialog_units.h"

namespace tx8conv {
namespace {

// The property that holds a control's id.
constexpr char kIdProperty[] = "control_id";

// Qt keeps two pixels between the field's contents edge and its text on each side, and
// the text cursor needs one more.
constexpr int kTextMargin = 2;
constexpr int kCursorWidth = 1;

// Refuses an edit that makes the text wider than the field while it does not fit.
class FieldWidthValidator : public QValidator {
 public:
  // Parented to the field, so Qt deletes the validator with it.
  explicit FieldWidthValidator(FieldEdit& field) : QValidator(&field), field_(field) {}

  // Widths are compared with the last accepted text. A shorter or equally wide edit always passes,
  // so a text already too wide from show_text can still be shortened, while adding to it is
  // refused.
  State validate(QString& input, int&) const override {
    const QFontMetrics metrics = field_.fontMetrics();
    const bool grows =
        metrics.horizontalAdvance(input) > metrics.horizontalAdvance(field_.previous_text());
    return grows && !field_.fits(input) ? Invalid : Acceptable;
  }

 private:
  FieldEdit& field_;
};

// kLeft and any unlisted value align left, and every case aligns to the top.
Qt::Alignment alignment_of(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::kCentre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case TextAlignment::kRight:
      return Qt::AlignRight | Qt::AlignTop;
    case TextAlignment::kLeft:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

// Every widget is parented to the dialog, which owns it. Static text, and any kind not handled
// above, becomes a QLabel.
QWidget* create_control(QDialog& dialog, const ControlLayout& control) {
  const QString text = QString::fromUtf8(control.text.data(), control.text.size());
  switch (control.kind) {
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(text, &dialog);
      // No button becomes default, so Qt's default-button handling never presses one on Return;
      // handle_dialog_key decides what Return does.
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case ControlKind::kEditField: {
      auto* field = new FieldEdit(&dialog);
      field->show_text(text);
      return field;
    }
    case ControlKind::kCheckBox:
      return new QCheckBox(text, &dialog);
    case ControlKind::kEtchedFrame: {
      auto* frame = new QFrame(&dialog);
      frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
      return frame;
    }
    case ControlKind::kStaticText:
      break;
  }
  auto* label = new QLabel(text, &dialog);
  // Plain text keeps layout text from being read as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment_of(control.alignment));
  if (control.sunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return label;
}

// Gives `dialog` the title, frame, fixed size and position of `layout`.
void shape_window(QDialog& dialog, const DialogLayout& layout, const DialogUnits& units) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint;
  if (layout.context_help) flags |= Qt::WindowContextHelpButtonHint;
  dialog.setWindowFlags(flags);
  dialog.setWindowTitle(QString::fromUtf8(layout.title.data(), layout.title.size()));
  // The size is fixed and converted from dialog units with the dialog's own font.
  dialog.setFixedSize(units.across(layout.width), units.down(layout.height));
  const QWidget* owner = dialog.parentWidget();
  // The position is relative to the owner's top-left corner in screen coordinates, or to the
  // screen origin when there is no owner.
  const QPoint origin = owner != nullptr ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
  dialog.move(origin + QPoint(units.across(layout.x), units.down(layout.y)));
}

// Places, names and numbers a new control; only push buttons, fields and check boxes
// take the focus.
void place_control(QWidget& widget, const ControlLayout& control, const DialogUnits& units) {
  widget.setGeometry(units.to_pixels(control.x, control.y, control.width, control.height));
  widget.setProperty(kIdProperty, control.id);
  // A control without an id keeps its layout name; the others are named control_<id>, which is
  // what find_control searches for.
  widget.setObjectName(control.id == kNoId
                           ? QString::fromUtf8(control.name.data(), control.name.size())
                           : control_name(control.id));
  const bool tab_stop = control.kind == ControlKind::kPushButton ||
                        control.kind == ControlKind::kEditField ||
                        control.kind == ControlKind::kCheckBox;
  widget.setFocusPolicy(tab_stop ? Qt::StrongFocus : Qt::NoFocus);
  if (control.kind == ControlKind::kEtchedFrame) widget.lower();  // behind what it frames
}

}  // namespace

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new FieldWidthValidator(*this));
  // Keeps previous_text_ in step with every accepted change, so the validator always compares
  // against the current text.
  connect(this, &QLineEdit::textChanged, this,
          [this](const QString& text) { previous_text_ = text; });
}

void FieldEdit::show_text(const QString& text) {
  previous_text_ = text;  // before setText, so that the check lets it stand whole
  setText(text);
  // Shows the start of a text that is wider than the field.
  setCursorPosition(0);
}

bool FieldEdit::fits(const QString& text) const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                             .marginsRemoved(textMargins());
  // Adds 2 + 2 margin pixels and 1 cursor pixel, so with a content width of 60 px a 55 px text
  // fits (55 + 5 = 60), while a 56 px text does not.
  return fontMetrics().horizontalAdvance(text) + 2 * kTextMargin + kCursorWidth <= contents.width();
}

void build_dialog(QDialog& dialog, const DialogLayout& layout) {
  // The font is set first because the dialog units are derived from it.
  dialog.setFont(dialog_font());
  const DialogUnits units = dialog_units(dialog.font());
  shape_window(dialog, layout, units);
  QWidget* previous_stop = nullptr;
  for (const ControlLayout& control : layout.controls) {
    QWidget* widget = create_control(dialog, control);
    place_control(*widget, control, units);
    // Labels and frames take no focus and stay out of the tab chain.
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    // Links each focus-taking control after the previous one, so Tab follows layout order.
    if (previous_stop != nullptr) QWidget::setTabOrder(previous_stop, widget);
    previous_stop = widget;
  }
}

QString control_name(int id) { return QStringLiteral("control_%1").arg(id); }

QWidget* find_control(const QWidget& dialog, int id) {
  // Only direct children are searched, matching build_dialog, which parents every control to the
  // dialog.
  return dialog.findChild<QWidget*>(control_name(id), Qt::FindDirectChildrenOnly);
}

int control_id(const QWidget* widget) {
  if (widget == nullptr) return kNoId;
  const QVariant id = widget->property(kIdProperty);
  // A widget without the id property, such as one not built here, yields kNoId.
  return id.isValid() ? id.toInt() : kNoId;
}

QIcon program_icon() {
  // Reads the Qt resource folder and adds each file in it to one icon.
  const QDir folder(QStringLiteral(":/icons"));
  QIcon icon;
  for (const QString& file : folder.entryList(QDir::Files)) icon.addFile(folder.filePath(file));
  return icon;
}

void connect_push_buttons(QDialog& dialog, const DialogLayout& layout, CommandHandler command) {
  for (const ControlLayout& control : layout.controls) {
    if (control.kind != ControlKind::kPushButton) continue;
    // create_control made a QPushButton for every control of this kind, which the cast relies on.
    auto* button = static_cast<QPushButton*>(find_control(dialog, control.id));
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [command, id = control.id] { command(id); });
  }
}

bool handle_dialog_key(const QKeyEvent& event, const QWidget* focus,
                       const CommandHandler& command) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const bool on_button = qobject_cast<const QPushButton*>(focus) != nullptr;
      // Return on a focused push button sends that button's id; anywhere else it sends OK.
      command(on_button ? control_id(focus) : kOkButton);
      return true;
    }
    case Qt::Key_Escape:
      command(kCancelButton);
      return true;
    default:
      // Other keys are left unhandled, so the caller passes them on.
      return false;
  }
}

}  // namespace tx8conv
