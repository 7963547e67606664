/*
 * Looks a command up by exact id first and by range only after that, so a single handler hides a
 * range containing the same id. Where ranges overlap, the one registered first wins. An update
 * callback alone doesn't make a command handled.
 */
#include "CommandMap.h"

void CommandMap::on(int id, std::function<void()> handler)
{
  handlers_[id] = std::move(handler);
}

void CommandMap::onRange(int first, int last, std::function<void(int)> handler)
{
  ranges_.push_back({first, last, std::move(handler)});
}

void CommandMap::onUpdate(int id, std::function<void(CommandState&)> update)
{
  updates_[id] = std::move(update);
}

const CommandMap::Range* CommandMap::findRange(int id) const
{
  for (const Range& range : ranges_)
    if (id >= range.first && id <= range.last)
      return &range;
  return nullptr;
}

bool CommandMap::handles(int id) const
{
  return handlers_.count(id) || findRange(id);
}

bool CommandMap::dispatch(int id) const
{
  if (auto it = handlers_.find(id); it != handlers_.end()) {
    it->second();
    return true;
  }
  if (const Range* range = findRange(id)) {
    range->handler(id);
    return true;
  }
  return false;
}

bool CommandMap::update(int id, CommandState& state) const
{
  if (!handles(id))
    return false;
  // Resets to enabled and unchecked, so values from an earlier call can't leak into a command
  // without an update callback.
  state = CommandState{};
  if (auto it = updates_.find(id); it != updates_.end())
    it->second(state);
  return true;
}
