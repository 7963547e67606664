// Numbered texts of a program. A command's text holds its status-bar prompt
// and, after a newline, its short name.
#pragma once

#include <QString>

#include <map>

class StringTable {
public:
  StringTable() = default;
  StringTable(std::initializer_list<std::pair<const int, QString>> entries) : texts_(entries) {}

  // The whole text, or an empty one for an unknown id.
  QString text(int id) const;
  // The part before the newline: what the status bar shows for a command.
  QString prompt(int id) const;
  bool contains(int id) const { return texts_.count(id) != 0; }

private:
  std::map<int, QString> texts_;
};
