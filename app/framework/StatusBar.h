// A status bar of panes: the first, stretching, shows messages; each other
// pane is an indicator that shows its text while its state is on.
#pragma once

#include "StringTable.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <vector>

class StatusBar : public QStatusBar {
public:
  explicit StatusBar(QWidget* parent);

  // Pane ids in order; id 0 is the message pane. False for an indicator
  // without a text in the table.
  bool setIndicators(const std::vector<int>& paneIds, const StringTable& strings);

  void setMessage(const QString& text);
  QString message() const;
  // The text an indicator shows now (empty while off).
  QString paneText(int id) const;
  void updateIndicators();
  // Shows or hides the indicator panes; hidden, they leave their room to
  // the message.
  void showIndicators(bool on);

private:
  struct Pane {
    int id;
    QString text;
    QLabel* label;
  };
  QLabel* message_ = nullptr;
  std::vector<Pane> indicators_;
  QTimer poll_;
};
