/*
 * Builds a frame's menus and shortcuts from tables and sends their commands along one route: view,
 * document, frame, application. The first target that handles an id supplies its state and also
 * runs it. Menu items take their state from that same route, refreshed when the frame loads and
 * before a menu opens. Hovering an item puts its prompt in the status bar, and closing the menu
 * restores the idle text.
 */
#include "FrameWindow.h"

#include "Application.h"
#include "CommandIds.h"
#include "Document.h"
#include "FormView.h"
#include "RecentFileList.h"
#include "StatusBar.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>

namespace {
// The application's style, except that a disabled menu item is highlighted
// under the pointer as an enabled one is: the highlight is what shows an
// item's prompt in the status bar, and Fusion never highlights a disabled
// item (the Edit commands, which have no handler, would never explain
// themselves).
class MenuStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override
  {
    if (hint == QStyle::SH_Menu_AllowActiveAndDisabled)
      return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};
}

FrameWindow::FrameWindow()
{
  // Opens at a default size, which the view may shrink to fit.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    resize(screen->availableSize() * 3 / 4);

  commands().on(ids::viewStatusBar, [this] {
    if (StatusBar* bar = messageBar())
      bar->setVisible(!bar->isVisible());
  });
  commands().onUpdate(ids::viewStatusBar, [this](CommandState& state) {
    StatusBar* bar = messageBar();
    state.enabled = bar != nullptr;
    // isHidden reflects the bar's own setting, whereas isVisible is also false while the frame
    // isn't shown yet, as can be the case when loadFrame first updates the menus.
    state.checked = bar && !bar->isHidden();
  });
}

bool FrameWindow::loadFrame(const FrameResources& resources)
{
  setWindowIcon(resources.icon);
  buildMenu(resources.menu);
  for (const Accelerator& accelerator : resources.accelerators) {
    auto* shortcut = new QShortcut(accelerator.keys, this);
    const int id = accelerator.id;
    connect(shortcut, &QShortcut::activated, this, [this, id] { routeCommand(id); });
  }
  // The order matters: onCreate can rely on the menu, and a status bar it adds exists in time for
  // the idle message.
  if (onCreate() == -1)
    return false;
  setIdleMessage();
  updateMenuItems();
  return true;
}

void FrameWindow::buildMenu(const MenuTemplate& menu)
{
  for (const PopupTemplate& popup : menu) {
    QMenu* qmenu = menuBar()->addMenu(popup.title);
    if (!menuStyle_) {
      menuStyle_ = new MenuStyle;
      // QWidget::setStyle takes no ownership, so the frame is made parent of the one style its
      // menus share.
      menuStyle_->setParent(this);
    }
    qmenu->setStyle(menuStyle_);
    for (const MenuItemTemplate& item : popup.items) {
      // Both conditions are needed for a separator; an item with text but id 0 still becomes an
      // action.
      if (item.id == 0 && item.text.isEmpty()) {
        qmenu->addSeparator();
        continue;
      }
      QAction* action = qmenu->addAction(item.text);
      action->setEnabled(!item.grayed);
      const int id = item.id;
      connect(action, &QAction::triggered, this, [this, id] { routeCommand(id); });
      actions_[id] = action;
    }
    connect(qmenu, &QMenu::aboutToShow, this, [this] { updateMenuItems(); });
    connect(qmenu, &QMenu::hovered, this, [this](QAction* action) { showPrompt(action); });
    connect(qmenu, &QMenu::aboutToHide, this, [this] { setIdleMessage(); });
  }
}

void FrameWindow::setView(FormView* view)
{
  setCentralWidget(view);
}

FormView* FrameWindow::activeView() const
{
  return dynamic_cast<FormView*>(centralWidget());
}

// Built afresh for each query, so it follows the current view and document. Before setView the
// route is just the frame and the application.
std::vector<CommandTarget*> FrameWindow::routeOf() const
{
  std::vector<CommandTarget*> route;
  if (FormView* view = activeView()) {
    route.push_back(view);
    if (view->document())
      route.push_back(view->document());
  }
  route.push_back(const_cast<FrameWindow*>(this));
  if (Application* app = Application::instance())
    route.push_back(app);
  return route;
}

CommandState FrameWindow::commandState(int id) const
{
  CommandState state;
  // The search stops at the first handler even if that one reports the command disabled; later
  // targets can't enable it again.
  for (CommandTarget* target : routeOf())
    if (target->commands().update(id, state))
      return state;
  state.enabled = false;
  return state;
}

bool FrameWindow::routeCommand(int id)
{
  // Shortcuts and view buttons come here without passing a grayed menu item, so the state is
  // checked again before dispatch.
  if (!commandState(id).enabled)
    return false;
  for (CommandTarget* target : routeOf())
    if (target->commands().dispatch(id))
      return true;
  return false;
}

QAction* FrameWindow::menuAction(int id) const
{
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void FrameWindow::updateMenuItems()
{
  updateRecentFiles();
  for (auto& [id, action] : actions_) {
    if (id == ids::fileRecentFirst)
      continue; // the placeholder keeps its own state
    const CommandState state = commandState(id);
    action->setEnabled(state.enabled);
    // QAction ignores setChecked unless it is checkable, hence the order. Once checkable, an
    // action stays so; one never checked remains an ordinary item.
    action->setCheckable(state.checked || action->isCheckable());
    action->setChecked(state.checked);
  }
}

// Rebuilds the recent-file items in front of a placeholder, which marks their place in the menu
// and is visible only while the list is empty. The new actions are kept out of actions_, so
// updateMenuItems doesn't touch them.
void FrameWindow::updateRecentFiles()
{
  QAction* placeholder = menuAction(ids::fileRecentFirst);
  Application* app = Application::instance();
  if (!placeholder || !app || !app->recentFileList())
    return;
  auto* menu = qobject_cast<QMenu*>(placeholder->parent());
  for (QAction* action : recentFileActions_)
    delete action;
  recentFileActions_.clear();

  const QStringList& files = app->recentFileList()->files();
  placeholder->setVisible(files.isEmpty());
  placeholder->setEnabled(false);
  for (int i = 0; i < files.size(); ++i) {
    // The index gives both id and mnemonic: the third file has i = 2, so its id is 57618 and its
    // text starts with "&3".
    const int id = ids::fileRecentFirst + i;
    auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(files[i]), menu);
    action->setData(id);
    menu->insertAction(placeholder, action);
    connect(action, &QAction::triggered, this, [this, id] { routeCommand(id); });
    recentFileActions_.push_back(action);
  }
}

void FrameWindow::showPrompt(QAction* action)
{
  int id = 0;
  for (auto& [actionId, known] : actions_)
    if (known == action)
      id = actionId;
  // Recent-file items aren't in actions_ and carry their id as data instead. If neither source
  // gives an id, it stays 0 and the message is left unchanged.
  if (action->data().isValid())
    id = action->data().toInt();
  Application* app = Application::instance();
  if (id && app)
    setMessageText(app->strings().prompt(id));
}

StatusBar* FrameWindow::messageBar() const
{
  // Only a direct child counts, so a status bar nested inside the view isn't taken for the frame's
  // own. Callers must expect null when there is none.
  return findChild<StatusBar*>(QString(), Qt::FindDirectChildrenOnly);
}

void FrameWindow::setMessageText(const QString& text)
{
  if (StatusBar* bar = messageBar())
    bar->setMessage(text);
}

void FrameWindow::setIdleMessage()
{
  if (Application* app = Application::instance())
    setMessageText(app->strings().text(ids::idleMessage));
}
