// A window's controls described in dialog units, the measure that scales a
// layout with its font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

enum class ControlKind {
  PushButton,
  DefaultPushButton,
  Text,         // static text; '&' marks a mnemonic
  PlainText,    // static text shown as written
  Icon,         // the application's icon
  Edit,         // a line of text to edit
  DropDownList, // a choice among the lines of its text (one per line)
};

struct ControlTemplate {
  ControlKind kind;
  int id; // -1 for a control that sends no command
  QString text; // a drop-down list's choices, one per line
  QRect units;  // position and size in dialog units
};

struct DialogTemplate {
  int id;
  QString caption; // empty for a child form
  QSize units;
  QString fontFamily;
  int fontPointSize;
  std::vector<ControlTemplate> controls; // in template order

  QFont font() const;
};

class DialogUnits {
public:
  explicit DialogUnits(const QFont& font);
  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }
  QRect toPixels(const QRect& units) const;
  QSize toPixels(const QSize& units) const;

private:
  int baseX_, baseY_;
};
