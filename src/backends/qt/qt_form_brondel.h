#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/form_brondel.h"
#include "platform/form_view.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QSocketNotifier;
class QTimer;

namespace brondel {

// The main window formBrondel as a Qt widget, built from the control table.
// It forwards its events to FormBrondel and serves it as its FormView.
class QtFormBrondel : public QWidget, public FormView {
 public:
  explicit QtFormBrondel(const Platform& platform);
  ~QtFormBrondel() override;

  // Runs Form_Load; false when another copy runs.
  bool Load();

  FormBrondel& Logic() { return *logic_; }

  // Lets the polling timer rest after a tick that the logic allows
  // (TimerMayRest), while `keyDownOrPending` says nothing is held and
  // nothing has arrived since, and wakes it when `eventFd` turns readable
  // and `keyMoved` (the keyboard's own wait, asked not to sleep) finds a key
  // moved. A tick then could only find every key up, which changes nothing,
  // so resting is invisible but for the CPU it saves.
  void RestWhileIdle(int eventFd, std::function<bool()> keyDownOrPending,
                     std::function<bool()> keyMoved);

  // Ends the program when `request` is raised from outside (a signal):
  // `wakeFd` turns readable then. A recording or a playback in progress has
  // ended by itself by the time the loop looks; the toolkit's loops, a
  // message box's included, all end, and the caller closes the window
  // (Form_Unload) once QApplication::exec() has returned. A close asked of
  // the window while a tick runs raises the request too.
  void EndOnRequest(int wakeFd, AbortRequest& request);

  // FormView
  NativeWindow Handle() override;
  std::string Caption() override;
  void SetTimerEnabled(bool enabled) override;
  std::int16_t SliderValue() override;
  void SetSliderValue(std::int16_t value) override;
  void SetControlText(std::string_view controlName,
                      std::string_view text) override;
  void PaintNow() override;
  void AnswerSystem() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void WriteWidgetDump();
  void Tick();

  std::unique_ptr<FormBrondel> logic_;
  std::map<std::string, QWidget*, std::less<>> controls_;
  QPushButton* btnStart_ = nullptr;
  QLabel* lblCredits_ = nullptr;
  QScrollBar* hScroll1_ = nullptr;
  QTimer* timer1_ = nullptr;
  QSocketNotifier* keyEvents_ = nullptr;
  std::function<bool()> keyDownOrPending_;
  std::function<bool()> keyMoved_;
  bool resting_ = false;
  bool unloaded_ = false;
  bool inTick_ = false;
  QElapsedTimer answered_;  // since the system was last answered in a tick
  // The user's input that came while a tick ran, held in order for after it.
  class TickInput : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void HandOn();

   private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
  };
  TickInput tickInput_;
  QSocketNotifier* endRequested_ = nullptr;
  AbortRequest* endRequest_ = nullptr;
};

}  // namespace brondel
