#include "backends/qt/qt_controls.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

namespace brondel {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ApplyColor(QWidget* widget, const ColorStyle& color) {
  if (color.kind == TextColor::Default) return;
  QPalette palette = widget->palette();
  const QColor text = color.kind == TextColor::SystemHighlight
                          ? palette.color(QPalette::Highlight)
                          : QColor(color.red, color.green, color.blue);
  palette.setColor(QPalette::WindowText, text);
  widget->setPalette(palette);
}

void ApplyFont(QWidget* widget, const FontStyle& style) {
  if (style.family.empty() && style.points == 0 && !style.bold && !style.underline)
    return;
  QFont font = widget->font();
  if (!style.family.empty()) font.setFamily(Text(style.family));
  if (style.points > 0) font.setPointSizeF(style.points);
  font.setBold(style.bold);
  font.setUnderline(style.underline);
  widget->setFont(font);
}

QWidget* MakeLabel(const ControlLayout& layout, QWidget* parent) {
  auto* label = new QLabel(Text(layout.text), parent);
  // Plain text: the table's texts are shown as they stand, "&" included.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(layout.wordWrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (layout.border) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
  }
  return label;
}

QWidget* MakePicture(const ControlLayout& layout, QWidget* parent) {
  auto* picture = new QLabel(parent);
  picture->setPixmap(QPixmap(layout.picture == Picture::GamePad
                                 ? QStringLiteral(":/brondel/gamepad.png")
                                 : QStringLiteral(":/brondel/icon-32.png")));
  picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return picture;
}

// HACK: QScrollBar inverts its key controls for the wheel's sake, so Left
// raises a horizontal bar's value and Page Down lowers it, and un-inverting
// them swaps the page keys too. The keys here go as on a Windows scroll bar:
// Right, Down and Page Down towards the maximum.
class TimingScrollBar : public QScrollBar {
 public:
  explicit TimingScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
      case Qt::Key_Right:
      case Qt::Key_Down: action = SliderSingleStepAdd; break;
      case Qt::Key_Left:
      case Qt::Key_Up: action = SliderSingleStepSub; break;
      case Qt::Key_PageDown: action = SliderPageStepAdd; break;
      case Qt::Key_PageUp: action = SliderPageStepSub; break;
      case Qt::Key_Home: action = SliderToMinimum; break;
      case Qt::Key_End: action = SliderToMaximum; break;
      default: QScrollBar::keyPressEvent(event); return;
    }
    triggerAction(action);
    event->accept();
  }
};

QWidget* MakeSlider(QWidget* parent) {
  const SliderSettings& slider = TimingSlider();
  auto* bar = new TimingScrollBar(parent);
  bar->setRange(slider.minimum, slider.maximum);
  bar->setSingleStep(slider.smallChange);
  bar->setPageStep(slider.largeChange);
  bar->setValue(slider.value);
  // A scroll bar takes no focus by default; this one is in the tab order.
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

}  // namespace

QWidget* MakeControl(const ControlLayout& layout, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (layout.kind) {
    case ControlKind::PushButton:
      widget = new QPushButton(Text(layout.text), parent);
      widget->setFocusPolicy(Qt::StrongFocus);
      break;
    case ControlKind::Label:
      widget = MakeLabel(layout, parent);
      break;
    case ControlKind::HScrollBar:
      widget = MakeSlider(parent);
      break;
    case ControlKind::Picture:
    case ControlKind::Timer:
      widget = MakePicture(layout, parent);
      break;
  }
  widget->setObjectName(Text(layout.name));
  widget->setGeometry(layout.pixels.left, layout.pixels.top, layout.pixels.width,
                      layout.pixels.height);
  ApplyColor(widget, layout.color);
  ApplyFont(widget, layout.font);
  if (!layout.tooltip.empty()) widget->setToolTip(Text(layout.tooltip));
  return widget;
}

QIcon ProgramIcon() {
  QIcon icon;
  icon.addFile(QStringLiteral(":/brondel/icon-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/brondel/icon-16.png"), QSize(16, 16));
  return icon;
}

QString DescribeControls(const QWidget* window) {
  // Tab-separated: name, class, x, y, width, height, text, tooltip, font
  // family, point size, underline, text colour.
  QString out = QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(window->objectName())
                    .arg(window->width())
                    .arg(window->height())
                    .arg(window->windowTitle());
  const QWidget* focus = window->focusWidget();
  out += QStringLiteral("focus\t%1\n").arg(focus != nullptr ? focus->objectName() : QString());
  for (const QWidget* child : window->findChildren<QWidget*>(
           QString(), Qt::FindDirectChildrenOnly)) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(child))
      text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(child))
      text = button->text();
    else if (const auto* bar = qobject_cast<const QScrollBar*>(child))
      text = QStringLiteral("%1..%2=%3/%4/%5")
                 .arg(bar->minimum()).arg(bar->maximum()).arg(bar->value())
                 .arg(bar->singleStep()).arg(bar->pageStep());
    const QRect box = child->geometry();
    out += QStringList{child->objectName(),
                       QString::fromLatin1(child->metaObject()->className()),
                       QString::number(box.x()), QString::number(box.y()),
                       QString::number(box.width()), QString::number(box.height()),
                       text, child->toolTip(), child->font().family(),
                       QString::number(child->font().pointSizeF()),
                       QString::number(child->font().underline() ? 1 : 0),
                       child->palette().color(QPalette::WindowText).name()}
               .join(QLatin1Char('\t')) +
           QLatin1Char('\n');
  }
  return out;
}

}  // namespace brondel
