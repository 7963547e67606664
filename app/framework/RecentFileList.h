// The most recently used document files, newest first, kept in the
// settings under one section with one value per entry.
#pragma once

#include <QSettings>
#include <QStringList>

class RecentFileList {
public:
  RecentFileList(QString section, QString entryFormat, int capacity);

  int capacity() const { return capacity_; }
  const QStringList& files() const { return files_; }

  // Puts path first; an entry already listed moves up, the oldest drops off.
  void add(const QString& path);
  void remove(int index);

  void load(QSettings& settings);
  void save(QSettings& settings) const;

private:
  QString section_;
  QString entryFormat_; // "File%1", numbered from 1
  int capacity_;
  QStringList files_;
};
