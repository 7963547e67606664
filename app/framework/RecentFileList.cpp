/*
 * Keeps a capped list of absolute paths and copies it to and from numbered settings entries.
 */
#include "RecentFileList.h"

#include <QFileInfo>

RecentFileList::RecentFileList(QString section, QString entryFormat, int capacity)
  : section_(std::move(section)), entryFormat_(std::move(entryFormat)), capacity_(capacity)
{
}

void RecentFileList::add(const QString& path)
{
  const QString full = QFileInfo(path).absoluteFilePath();
  // Removed before it is put first, so a path is never listed twice: A, B, C becomes C, A, B when
  // C is added.
  files_.removeAll(full);
  files_.prepend(full);
  while (files_.size() > capacity_)
    files_.removeLast();
}

void RecentFileList::remove(int index)
{
  if (index >= 0 && index < files_.size())
    files_.removeAt(index);
}

void RecentFileList::load(QSettings& settings)
{
  files_.clear();
  settings.beginGroup(section_);
  for (int i = 1; i <= capacity_; ++i) {
    const QString file = settings.value(entryFormat_.arg(i)).toString();
    // Gaps close up: File1 and File3 without a File2 load as two neighbours.
    if (!file.isEmpty())
      files_.append(file);
  }
  settings.endGroup();
}

void RecentFileList::save(QSettings& settings) const
{
  settings.beginGroup(section_);
  for (int i = 1; i <= capacity_; ++i) {
    // Entries past the end of the list are deleted, or files dropped from it would come back at
    // the next load.
    if (i <= files_.size())
      settings.setValue(entryFormat_.arg(i), files_[i - 1]);
    else
      settings.remove(entryFormat_.arg(i));
  }
  settings.endGroup();
  settings.sync();
}
