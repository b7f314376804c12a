#include "backends/qt/qt_form_brondel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include "app/form_layout.h"
#include "backends/qt/qt_controls.h"

namespace brondel {

QtFormBrondel::QtFormBrondel(const Platform& platform)
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint) {
  const FormLayout& form = MainForm();
  setObjectName(QString::fromUtf8(form.name.data(),
                                  static_cast<qsizetype>(form.name.size())));
  setWindowTitle(QString::fromUtf8(form.title.data(),
                                   static_cast<qsizetype>(form.title.size())));
  setWindowIcon(ProgramIcon());
  setFixedSize(form.clientPixels.width, form.clientPixels.height);
  BuildControls();
  logic_ = std::make_unique<FormBrondel>(platform, *this);
}

QtFormBrondel::~QtFormBrondel() = default;

void QtFormBrondel::BuildControls() {
  for (const ControlLayout& layout : MainFormControls()) {
    if (layout.kind == ControlKind::Timer) {
      timer1_ = new QTimer(this);
      timer1_->setObjectName(QString::fromUtf8(layout.name.data(),
                                               static_cast<qsizetype>(layout.name.size())));
      // A coarse timer would fire every few ms at best; the dispatcher wants
      // its 1 ms ticks.
      timer1_->setTimerType(Qt::PreciseTimer);
      timer1_->setInterval(PollingTimer().intervalMs);
      connect(timer1_, &QTimer::timeout, this, [this] { Tick(); });
      continue;
    }
    QWidget* widget = MakeControl(layout, this);
    controls_.emplace(std::string(layout.name), widget);
  }
  btnStart_ = static_cast<QPushButton*>(controls_.at("btnStart"));
  lblCredits_ = static_cast<QLabel*>(controls_.at("lblCredits"));
  hScroll1_ = static_cast<QScrollBar*>(controls_.at("HScroll1"));
  // The window's own menu everywhere on it, the slider's included.
  hScroll1_->setContextMenuPolicy(Qt::NoContextMenu);
  btnStart_->setContextMenuPolicy(Qt::NoContextMenu);

  connect(btnStart_, &QPushButton::clicked, this, [this] { logic_->btnStart_Click(); });
  connect(hScroll1_, &QScrollBar::valueChanged, this, [this] {
    logic_->HScroll1_Change();
  });
  lblCredits_->installEventFilter(this);

  // Tab order by the table's tab index; only the button and the slider take
  // the focus, so the button has it when the window opens.
  QWidget* previous = nullptr;
  for (const ControlLayout& layout : MainFormControls()) {
    if (layout.tabIndex < 0) continue;
    QWidget* widget = controls_.at(std::string(layout.name));
    if (widget->focusPolicy() == Qt::NoFocus) continue;
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
  btnStart_->setFocus();
}

bool QtFormBrondel::Load() {
  if (!logic_->Form_Load()) return false;
  if (PollingTimer().enabled) SetTimerEnabled(true);
  return true;
}

void QtFormBrondel::RestWhileIdle(int eventFd,
                                  std::function<bool()> keyDownOrPending,
                                  std::function<bool()> keyMoved) {
  if (eventFd < 0) return;
  keyDownOrPending_ = std::move(keyDownOrPending);
  keyMoved_ = std::move(keyMoved);
  keyEvents_ = new QSocketNotifier(eventFd, QSocketNotifier::Read, this);
  keyEvents_->setEnabled(false);
  connect(keyEvents_, &QSocketNotifier::activated, this, [this] {
    if (!resting_ || unloaded_) {
      keyEvents_->setEnabled(false);
      return;
    }
    // Takes in what arrived; an exposure, or a key event that moves no key,
    // lets the rest go on.
    if (!keyMoved_()) return;
    keyEvents_->setEnabled(false);
    resting_ = false;
    // The last tick ended long before: this one may run at once, and the
    // dispatcher switches the timer on again at its end.
    Tick();
  });
}

void QtFormBrondel::EndOnRequest(int wakeFd, AbortRequest& request) {
  endRequest_ = &request;
  if (wakeFd < 0) return;
  endRequested_ = new QSocketNotifier(wakeFd, QSocketNotifier::Read, this);
  connect(endRequested_, &QSocketNotifier::activated, this, [this] {
    endRequested_->setEnabled(false);
    // Every loop of the thread: the main one and a box's, if one is open.
    QCoreApplication::exit(0);
  });
}

void QtFormBrondel::Tick() {
  inTick_ = true;
  logic_->Timer1_Timer();
  inTick_ = false;
  // What the user did meanwhile, in the order it came.
  tickInput_.HandOn();
  // A box the tick raised: shown now, not from inside the tick, so that
  // ticks go on in its loop as after any other box.
  logic_->ShowHeldMessages();
  // Ending: the request's notifier closes the window next.
  if (endRequest_ != nullptr && endRequest_->Raised()) return;
  // NOTE: 1000 wake-ups a second cost a few percent of a core even when no
  // key is touched; with every key up and nothing queued, sleep on the key
  // event connection instead. The dispatcher has switched the timer on
  // again by now, unless it failed to.
  if (!keyEvents_ || unloaded_ || !timer1_->isActive() ||
      !logic_->TimerMayRest() || keyDownOrPending_())
    return;
  timer1_->stop();
  resting_ = true;
  keyEvents_->setEnabled(true);
}

NativeWindow QtFormBrondel::Handle() { return static_cast<NativeWindow>(winId()); }

std::string QtFormBrondel::Caption() { return windowTitle().toStdString(); }

void QtFormBrondel::SetTimerEnabled(bool enabled) {
  resting_ = false;
  if (enabled)
    timer1_->start();
  else
    timer1_->stop();
}

std::int16_t QtFormBrondel::SliderValue() {
  return static_cast<std::int16_t>(hScroll1_->value());
}

void QtFormBrondel::SetSliderValue(std::int16_t value) { hScroll1_->setValue(value); }

namespace {

void AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries, int& chosen) {
  for (const MenuEntry& entry : entries) {
    const QString text = QString::fromStdString(entry.text);
    switch (entry.kind) {
      case MenuEntry::Kind::Separator:
        menu->addSeparator();
        break;
      case MenuEntry::Kind::Submenu:
        AddMenuEntries(menu->addMenu(text), entry.entries, chosen);
        break;
      case MenuEntry::Kind::Command: {
        QAction* action = menu->addAction(text);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
        action->setEnabled(entry.enabled);
        const int command = entry.command;
        QObject::connect(action, &QAction::triggered, menu,
                         [&chosen, command] { chosen = command; });
        break;
      }
    }
  }
}

}  // namespace

void QtFormBrondel::contextMenuEvent(QContextMenuEvent* event) {
  if (unloaded_) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("contextMenu"));
  int chosen = 0;
  AddMenuEntries(&menu, logic_->ContextMenu(), chosen);
  menu.exec(event->globalPos());
  // Run after the menu has closed, so that a box it shows has the window
  // as its parent rather than the menu.
  if (chosen != 0 && !unloaded_) logic_->ContextMenu_Click(chosen);
}

void QtFormBrondel::SetControlText(std::string_view controlName,
                                   std::string_view text) {
  const auto found = controls_.find(controlName);
  if (found == controls_.end()) return;
  if (auto* label = qobject_cast<QLabel*>(found->second))
    label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  WriteWidgetDump();
}

void QtFormBrondel::PaintNow() {
  // Paints the whole window at once and puts it on the screen, without
  // running the event loop: nothing else can happen meanwhile.
  if (isVisible()) repaint();
}

void QtFormBrondel::AnswerSystem() {
  // A look costs a few microseconds; every 100 ms is plenty for a ping.
  if (answered_.isValid() && answered_.elapsed() < 100) return;
  answered_.start();
  // NOTE: a window manager pings a window (_NET_WM_PING) before it offers
  // to kill it, and Qt answers from its event processing, which a
  // recording holds up for as long as it runs. The events are processed,
  // and those of the user (keys, clicks, the slider) held aside in order
  // for after the tick. The close box's request is no input of the user's
  // here, though Qt's X11 plugin counts it as one and would keep it back
  // too: it ends the recording or the playback (a loop would otherwise
  // run on), and the window closes after it. No timer and no socket
  // notifier runs, so no tick starts and the rest's wake stays for later.
  qApp->installEventFilter(&tickInput_);
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
  qApp->removeEventFilter(&tickInput_);
}

bool QtFormBrondel::TickInput::eventFilter(QObject* watched, QEvent* event) {
  // At the window, before Qt hands it to a widget: handed on later, it
  // finds its widget, a slider's drag included, as it would have.
  if (qobject_cast<QWindow*>(watched) == nullptr) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      held_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
      return true;
    default:
      return false;
  }
}

void QtFormBrondel::TickInput::HandOn() {
  for (auto& [target, event] : held_)
    if (target != nullptr) QCoreApplication::postEvent(target, event.release());
  held_.clear();
}

bool QtFormBrondel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblCredits_ && event->type() == QEvent::MouseButtonRelease) {
    logic_->lblCredits_Click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void QtFormBrondel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  btnStart_->setFocus();
  WriteWidgetDump();
}

void QtFormBrondel::closeEvent(QCloseEvent* event) {
  if (inTick_) {
    // Asked while a recording or a playback holds the thread: it ends at
    // once, and the window closes after it.
    if (endRequest_ != nullptr) endRequest_->Raise();
    event->ignore();
    return;
  }
  if (!unloaded_) {
    unloaded_ = true;
    timer1_->stop();
    if (keyEvents_ != nullptr) keyEvents_->setEnabled(false);
    logic_->Form_Unload();
  }
  event->accept();
  // NOTE: a Qt::Tool window does not count as the application's last
  // window, so closing it would not end the event loop by itself.
  QApplication::quit();
}

void QtFormBrondel::WriteWidgetDump() {
  // NOTE: for the end-to-end tests, which check the built window against
  // the control table from outside the process.
  const QByteArray path = qgetenv("BRONDEL_WIDGET_DUMP");
  if (path.isEmpty()) return;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(DescribeControls(this).toUtf8());
}

}  // namespace brondel
