#include "DialogTemplate.h"

#include <QFontMetrics>

QFont DialogTemplate::font() const
{
  QFont f(fontFamily, fontPointSize);
  // The face is a suggestion: a system without it gets its closest sans
  // serif face, and the units follow that face's metrics.
  f.setStyleHint(QFont::SansSerif);
  return f;
}

DialogUnits::DialogUnits(const QFont& font)
{
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  baseX_ = (width / 26 + 1) / 2; // average of 52 letters, rounded
  baseY_ = metrics.height();
}

QRect DialogUnits::toPixels(const QRect& units) const
{
  const auto x = [this](int u) { return (u * baseX_ + 2) / 4; };
  const auto y = [this](int u) { return (u * baseY_ + 4) / 8; };
  return QRect(x(units.x()), y(units.y()), x(units.width()), y(units.height()));
}

QSize DialogUnits::toPixels(const QSize& units) const
{
  return toPixels(QRect(QPoint(0, 0), units)).size();
}
