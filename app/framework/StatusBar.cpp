/*
 * Lays out a message pane and indicator panes and keeps the indicators in step with the lock keys.
 * setIndicators makes the labels, fills them once and starts the timer; each tick then reads the
 * keys and rewrites the indicator texts. Until a message pane exists, setMessage does nothing and
 * message returns an empty string.
 */
#include "StatusBar.h"

#include "CommandIds.h"
#include "KeyLocks.h"

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
  setSizeGripEnabled(false);
  // The lock keys can change while another window has the keyboard, so
  // their state is read again a few times a second.
  poll_.setInterval(250);
  connect(&poll_, &QTimer::timeout, this, [this] { updateIndicators(); });
}

bool StatusBar::setIndicators(const std::vector<int>& paneIds, const StringTable& strings)
{
  for (int id : paneIds) {
    if (id == ids::messagePane) {
      message_ = new QLabel(this);
      // An explicit minimum lets a long message be cut off instead of forcing the window wider.
      message_->setMinimumWidth(1);
      addWidget(message_, 1);
      continue;
    }
    // On failure the panes already made stay, and the timer is not started.
    if (!strings.contains(id))
      return false;
    auto* label = new QLabel(this);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    // Measured from the full text, so the pane keeps its width while its label is blank.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(strings.text(id)) + 8);
    addPermanentWidget(label);
    indicators_.push_back({id, strings.text(id), label});
  }
  updateIndicators();
  poll_.start();
  return true;
}

void StatusBar::setMessage(const QString& text)
{
  if (message_)
    message_->setText(text);
}

QString StatusBar::message() const
{
  return message_ ? message_->text() : QString();
}

QString StatusBar::paneText(int id) const
{
  for (const Pane& pane : indicators_)
    if (pane.id == id)
      return pane.label->text();
  return QString();
}

void StatusBar::showIndicators(bool on)
{
  for (Pane& pane : indicators_)
    pane.label->setVisible(on);
}

void StatusBar::updateIndicators()
{
  const KeyLocks locks = currentKeyLocks();
  for (Pane& pane : indicators_) {
    // An id that is none of the three lock keys stays off, its pane blank.
    bool on = false;
    if (pane.id == ids::indicatorCaps)
      on = locks.caps;
    else if (pane.id == ids::indicatorNum)
      on = locks.num;
    else if (pane.id == ids::indicatorScroll)
      on = locks.scroll;
    pane.label->setText(on ? pane.text : QString());
  }
}
