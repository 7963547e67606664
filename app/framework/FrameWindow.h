// A main frame: menu bar and accelerators made from tables, an optional
// status bar, one view in the client area, and the routing of commands
// through view, document, frame and application.
#pragma once

#include "CommandMap.h"

#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>

#include <map>
#include <vector>

class QStyle;
class FormView;
class StatusBar;

// One menu item; a separator has id 0 and no text. A tab in the text
// separates the accelerator shown at the right.
struct MenuItemTemplate {
  QString text;
  int id = 0;
  bool grayed = false;
};
struct PopupTemplate {
  QString title;
  std::vector<MenuItemTemplate> items;
};
using MenuTemplate = std::vector<PopupTemplate>;

struct Accelerator {
  QKeySequence keys;
  int id;
};
using AcceleratorTable = std::vector<Accelerator>;

struct FrameResources {
  MenuTemplate menu;
  AcceleratorTable accelerators;
  QIcon icon;
};

class FrameWindow : public QMainWindow, public CommandTarget {
public:
  FrameWindow();

  // Builds menu, accelerators and icon, then calls onCreate; false when
  // that fails.
  bool loadFrame(const FrameResources& resources);

  void setView(FormView* view);
  FormView* activeView() const;

  // Offers the command to view, document, frame and application in turn;
  // false when it is disabled or nobody handles it.
  bool routeCommand(int id);
  // The command's state as its first handler sees it; disabled without one.
  CommandState commandState(int id) const;

  QAction* menuAction(int id) const;
  // Brings enabled states, check marks and the recent files up to date, as
  // before a menu opens.
  void updateMenuItems();

  StatusBar* messageBar() const;
  void setMessageText(const QString& text);
  void setIdleMessage();

protected:
  // Called once the menu exists; -1 refuses the frame.
  virtual int onCreate() { return 0; }

private:
  std::vector<CommandTarget*> routeOf() const;
  void buildMenu(const MenuTemplate& menu);
  void showPrompt(QAction* action);
  void updateRecentFiles();

  std::map<int, QAction*> actions_;
  QStyle* menuStyle_ = nullptr; // the menus' style, owned by the frame
  std::vector<QAction*> recentFileActions_;
};
